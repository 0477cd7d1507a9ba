# The tutor in a web page: the core and the screen layer compiled with emscripten, the page's
# files beside them in site/. The packed tutorial and the terminal emulator come from build.sh.
tutor_library(tutor_web web SOURCES xterm_caps.cc web_platform.cc web_content.cc
  USES tutor_platform tutor_screen)

set(TUTOR_WEB_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the web page is built")
set(WEB_SITE_DIR ${TUTOR_WEB_SITE})
add_executable(tutor src/web/web_main.cc)
target_link_libraries(tutor PRIVATE tutor_web tutor_driver)
set_property(TARGET tutor APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/web/asyncify-pure.json)
set_target_properties(tutor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE_DIR} SUFFIX .js)
# Waits suspend to the page's event loop (ASYNCIFY); no eval, so that the
# page's Content-Security-Policy can refuse it; no file system, threads or
# growth of memory. ASYNCIFY instruments every function that might be on the
# stack when the program waits, and counts an indirect call (a virtual one,
# the allocator's new-handler) as one that might wait: asyncify-pure.json
# names those that never wait (the drawing, the key decoder, the standard
# library, which calls nothing of ours that waits), so that they run at full
# speed.
target_link_options(tutor PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=@${CMAKE_SOURCE_DIR}/src/web/asyncify-pure.json
  -sMODULARIZE -sEXPORT_NAME=createTutor
  -sENVIRONMENT=web -sDYNAMIC_EXECUTION=0 -sFILESYSTEM=0 -sINITIAL_MEMORY=16MB
  -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=callMain)

set(WEB_PAGE_FILES index.html page.js page.css)
set(WEB_PAGE_OUT)
foreach(name ${WEB_PAGE_FILES})
  add_custom_command(
    OUTPUT ${WEB_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/web/site/${name} ${WEB_SITE_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/web/site/${name})
  list(APPEND WEB_PAGE_OUT ${WEB_SITE_DIR}/${name})
endforeach()
add_custom_target(site ALL DEPENDS ${WEB_PAGE_OUT})
