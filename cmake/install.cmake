# What `cmake --install` puts in place besides the programs, and where.
#
# Linux:   bin/ (the programs), share/man/man1/ (manual pages, gzipped),
#          share/doc/skeindo/ (README, guides, examples/HALVERN.CFG).
# Windows: the three .exe files at the top, README.md, docs\ (guides, the
#          manual pages as plain text), docs\examples\HALVERN.CFG.
# The programs' own install() rules use SKEINDO_INSTALL_BINDIR.
include(GNUInstallDirs)

set(SKEINDO_MAN_PAGES skeindo sqdump sqgen)
file(GLOB SKEINDO_GUIDES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
find_program(SKEINDO_GROFF groff)
find_program(SKEINDO_GZIP gzip)

if(WIN32)
  set(SKEINDO_DOC_DIR docs)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
else()
  set(SKEINDO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/skeindo)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${SKEINDO_DOC_DIR})
endif()
install(FILES ${SKEINDO_GUIDES} DESTINATION ${SKEINDO_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/examples/HALVERN.CFG
        DESTINATION ${SKEINDO_DOC_DIR}/examples)

set(man_outputs)
foreach(page ${SKEINDO_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  if(WIN32)
    # No man on Windows: the pages go along as plain text when groff is here
    # to render them.
    if(SKEINDO_GROFF)
      set(output ${CMAKE_BINARY_DIR}/man/${page}.txt)
      add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${SKEINDO_GROFF} -man -Tascii -rcR=1 -rHY=0 -P-cbou ${source}
                > ${output}
        DEPENDS ${source}
        COMMENT "Rendering ${page}.1 as text"
        VERBATIM)
      list(APPEND man_outputs ${output})
      install(FILES ${output} DESTINATION ${SKEINDO_DOC_DIR})
    endif()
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
