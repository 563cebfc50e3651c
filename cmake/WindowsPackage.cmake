# The Windows build ships as a zip: the two self-contained programs and a
# short text, side by side at its top.
install(TARGETS animidx-cli RUNTIME DESTINATION .)
if(ANIMIDX_BUILD_UI)
  install(TARGETS animidx RUNTIME DESTINATION .)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/README-windows.txt DESTINATION . RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
