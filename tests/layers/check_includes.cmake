# Refuses an #include whose path climbs out with ".." or starts at "/": a file
# reaches another folder's headers only through the include roots its library
# links, which is what keeps the layers apart. In the folders named by PURE
# (the terminal's pure half), a header of the operating system is refused too:
# what a second platform reuses does no I/O of its own.
#   cmake -DROOTS="dir;dir..." [-DPURE="dir;dir..."] -P check_includes.cmake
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
set(os_found)
set(os_headers "unistd|termios|fcntl|poll|signal|csignal|term|curses|ncurses|dirent|dlfcn|spawn|pty")
foreach(root IN LISTS PURE)
  file(GLOB_RECURSE files ${root}/*.h ${root}/*.cc)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines
         REGEX "^[ \t]*#[ \t]*include[ \t]*<((${os_headers})(\\.h)?|(sys|cups|linux|asm|emscripten)/[^>]*)>")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      list(APPEND os_found "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(SEND_ERROR
    "include paths that go round the layers (write \"folder/name.h\"):\n  ${text}")
endif()
if(os_found)
  list(JOIN os_found "\n  " text)
  message(SEND_ERROR
    "headers of the operating system in the terminal's pure half (they belong to a platform):\n  ${text}")
endif()
