# What `cmake --install` puts in place under CMAKE_INSTALL_PREFIX:
#
#   bin/kaliven, bin/prundex, bin/morvdata      the programs
#   share/man/man1/{kaliven,morvdata,prundex}.1 their manual pages
#   share/man/man5/kaliven.5                    KALIVEN.CFG
#   share/kaliven/KALIVEN.HLP                   the editor's help file
#   share/kaliven/examples/                     an example site: KALIVEN.CFG,
#                                               screens/, a cron file and a
#                                               systemd service with its timer
#   share/doc/kaliven/README.md, help-file.md   the README; how to write KALIVEN.HLP
#
# The programs are built knowing share/kaliven (installed_data.h), and the
# man pages and examples name the programs' folder, so the prefix is chosen
# when the build is configured (-DCMAKE_INSTALL_PREFIX=/usr for a package),
# not at install time.

# `cmake --build BUILD --target programs` builds what is installed.
add_custom_target(programs)
foreach(program kaliven morvdata prundex)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_dependencies(programs ${program})
  endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/editor/KALIVEN.HLP DESTINATION ${KALIVEN_INSTALL_DATADIR})

# Manual pages and examples carry the version and the programs' folder.
set(KALIVEN_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(KALIVEN_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/kaliven)
set(KALIVEN_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
foreach(page kaliven.1 morvdata.1 prundex.1 kaliven.5)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

foreach(example kaliven.cron kaliven@.service kaliven@.timer)
  configure_file(${CMAKE_SOURCE_DIR}/docs/examples/${example}.in ${CMAKE_BINARY_DIR}/examples/${example} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/examples/${example} DESTINATION ${KALIVEN_INSTALL_DATADIR}/examples)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/docs/examples/KALIVEN.CFG DESTINATION ${KALIVEN_INSTALL_DATADIR}/examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/screens DESTINATION ${KALIVEN_INSTALL_DATADIR}/examples)

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/help-file.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
