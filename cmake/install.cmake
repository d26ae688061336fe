# What `cmake --install` puts in place besides the programs, and where.
#
# Linux:   bin/ (the programs), share/man/man1/ (manual pages, gzipped),
#          share/doc/skeindo/ (README.md, LICENSE, the Debian copyright and
#          changelog.Debian.gz, and docs/ as in the source tree: the guides,
#          docs/examples/, docs/man/, so every link of the README holds).
# Windows: the three .exe files at the top, README.txt (a Windows readme)
#          and LICENSE.txt, docs\ (the guides) and docs\examples\ (the
#          example configuration and batch file), every text file with CR LF
#          line ends.
# The programs' own install() rules use SKEINDO_INSTALL_BINDIR.
include(GNUInstallDirs)

set(SKEINDO_MAN_PAGES skeindo sqdump sqgen)
file(GLOB SKEINDO_GUIDES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
find_program(SKEINDO_GZIP gzip)

# Installs a text file on Windows as `name` in `destination` with CR LF line
# ends: a converted copy is made in the build tree at configure time (and
# made again whenever the source changes).
function(skeindo_install_crlf source destination name)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(copy ${CMAKE_BINARY_DIR}/crlf/${destination}/${name})
  file(WRITE ${copy} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${copy} DESTINATION ${destination})
endfunction()

if(WIN32)
  set(SKEINDO_DOC_DIR docs)
  skeindo_install_crlf(${CMAKE_SOURCE_DIR}/packaging/README-windows.txt .
                       README.txt)
  skeindo_install_crlf(${CMAKE_SOURCE_DIR}/LICENSE . LICENSE.txt)
  foreach(guide ${SKEINDO_GUIDES})
    get_filename_component(name ${guide} NAME)
    skeindo_install_crlf(${guide} ${SKEINDO_DOC_DIR} ${name})
  endforeach()
  foreach(example HALVERN.CFG TOSS.BAT)
    skeindo_install_crlf(${CMAKE_SOURCE_DIR}/docs/examples/${example}
                         ${SKEINDO_DOC_DIR}/examples ${example})
  endforeach()
else()
  set(SKEINDO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/skeindo)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/packaging/copyright
          DESTINATION ${SKEINDO_DOC_DIR})
  install(FILES ${SKEINDO_GUIDES} DESTINATION ${SKEINDO_DOC_DIR}/docs)
  # The example scripts stay runnable where they are installed (the husky
  # service example names its script as the command to start).
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/examples/
          DESTINATION ${SKEINDO_DOC_DIR}/docs/examples
          PATTERN "*.sh"
          PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/man/
          DESTINATION ${SKEINDO_DOC_DIR}/docs/man)
  if(SKEINDO_GZIP)
    # The Debian changelog, gzipped without name or time stamp.
    set(changelog ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
    add_custom_command(
      OUTPUT ${changelog}
      COMMAND ${SKEINDO_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog
              > ${changelog}
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
      COMMENT "Compressing the changelog"
      VERBATIM)
    add_custom_target(changelog ALL DEPENDS ${changelog})
    install(FILES ${changelog} DESTINATION ${SKEINDO_DOC_DIR})
  endif()
endif()

set(man_outputs)
foreach(page ${SKEINDO_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  if(WIN32)
    # No man on Windows: README.txt and the guides take the pages' place.
  elseif(SKEINDO_GZIP)
    set(output ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    # -n: no name or time stamp inside, so the same page gives the same bytes.
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${SKEINDO_GZIP} -9 -n -c ${source} > ${output}
      DEPENDS ${source}
      COMMENT "Compressing ${page}.1"
      VERBATIM)
    list(APPEND man_outputs ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(man_outputs)
  add_custom_target(man_pages ALL DEPENDS ${man_outputs})
endif()
