# Refuses a header without #pragma once, the one way a header here guards
# against being included twice.
#   cmake -DROOTS="dir;dir..." -P check_pragma_once.cmake
set(found)
foreach(root IN LISTS ROOTS)
  file(GLOB_RECURSE files ${root}/*.h)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*pragma[ \t]+once[ \t]*$")
    if(NOT lines)
      list(APPEND found "${file}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(SEND_ERROR "headers without #pragma once:\n  ${text}")
endif()
