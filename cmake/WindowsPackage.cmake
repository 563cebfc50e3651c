# The Windows build ships as a zip: the two self-contained programs, a short
# text, the licence and the notices of the runtime libraries linked into the
# programs, side by side at its top.
install(TARGETS animidx-cli RUNTIME DESTINATION .)
if(ANIMIDX_BUILD_UI)
  install(TARGETS animidx RUNTIME DESTINATION .)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/README-windows.txt DESTINATION . RENAME README.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/data/notices/THIRD-PARTY-NOTICES.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
