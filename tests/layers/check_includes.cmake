# Refuses an #include whose path climbs out with ".." or starts at "/": a file
# reaches another folder's headers only through the include roots its library
# links, which is what keeps the layers apart.
#   cmake -DROOTS="dir;dir..." -P check_includes.cmake
set(found)
foreach(root IN LISTS ROOTS)
  file(GLOB_RECURSE files ${root}/*.h ${root}/*.cc ${root}/*.c)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*\\.\\.|/)")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      list(APPEND found "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR
    "include paths that go round the layers (write \"folder/name.h\"):\n  ${text}")
endif()
