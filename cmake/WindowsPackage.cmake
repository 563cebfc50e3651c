# The Windows build ships as a zip: the two self-contained programs, a short
# text, the licence and the notices of the runtime libraries linked into the
# programs, side by side at its top.
install(TARGETS animidx-cli RUNTIME DESTINATION .)
if(ANIMIDX_BUILD_UI)
  install(TARGETS animidx RUNTIME DESTINATION .)
endif()
# The texts with Windows line ends, which every editor there shows as lines.
foreach(text "data/README-windows.txt;README.txt" "LICENSE;LICENSE.txt"
             "data/notices/THIRD-PARTY-NOTICES.txt;THIRD-PARTY-NOTICES.txt")
  list(GET text 0 source)
  list(GET text 1 name)
  # README.txt names the zip by its version; the others hold no @NAME@.
  configure_file(${PROJECT_SOURCE_DIR}/${source} ${PROJECT_BINARY_DIR}/zip/${name} @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/zip/${name} DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
