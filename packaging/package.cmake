# The Debian package that `cpack -G DEB` makes from the installed files.
set(TUTOR_MAINTAINER "tutor maintainers <maintainers@users.noreply.c-seed-88f8f6d2.example>")
set(TUTOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tutor)

# The package's documents: the copyright file and the changelog, compressed as
# Debian packages ship them.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog.in
  COMMENT "Compressing the changelog")
add_custom_target(package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${TUTOR_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tutor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TUTOR_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive paged text tutorial for the terminal")
set(CPACK_PACKAGE_DESCRIPTION "tutor plays a paged text tutorial on an 80x25 text screen in a terminal:
pages reveal their text with timed pauses, scroll under the reader's keys,
and can be printed or send a download block over a serial port. The
bundled tutorial teaches digital logic design. tutor-pack prepares
tutorial files from their marked-up text.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing without a printer device goes through the system's print command.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client | lprng")
set(CPACK_STRIP_FILES ON)
# Folders the package creates get the usual 0755, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
