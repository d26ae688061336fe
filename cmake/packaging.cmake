# CPack: `cpack` in a build folder makes the package of its platform.
#   Linux:   skeindo_<version>-1_<arch>.deb (installs under /usr)
#   Windows: skeindo-<version>-win64.zip (one folder: the .exe files, README,
#            docs, example configuration)
# Both hold exactly what `cmake --install` installs (cmake/install.cmake).
set(CPACK_PACKAGE_NAME skeindo)
set(CPACK_PACKAGE_VENDOR "Skeindo developers")
set(CPACK_PACKAGE_CONTACT "Skeindo developers <dev@skeindo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "threads FidoNet echo-mail areas (Squish, JAM, *.MSG) by subject or reply")
set(CPACK_PACKAGE_DESCRIPTION
    "Skeindo links the messages of FidoNet echo, local and netmail areas kept
in Squish, JAM or *.MSG message bases: into linear chains by subject, or with
-m into reply trees by their MSGID/REPLY kludges, rewriting only the reply
links that differ. It reads a Squish-style configuration or a husky
(fidoconfig) one, can be limited to the areas a tosser lists (its import
log), can run a command per area, and logs what it changed. Comes with
sqgen, which writes sample areas, and sqdump, which shows an area's threads,
and with a husky toss script and systemd units.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/demo/;/\\\\.git/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME skeindo-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Library dependencies from the binaries themselves (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
