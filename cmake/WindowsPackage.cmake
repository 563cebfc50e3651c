# The Windows build ships as a zip: the two self-contained programs, a short
# text, the licence and the notices of the runtime libraries linked into the
# programs, side by side at its top; and as an installer of the same files.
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

# The installer beside the zip (data/animidx.wxs), when there is a window to
# install: the same programs and texts, stripped, under Program Files, made
# by wixl (msitools). Every version shares the UpgradeCode, which must never
# change; each version's ProductCode is made from it and the version, so
# that two builds of one version are one product to Windows.
if(ANIMIDX_BUILD_UI)
  find_program(WIXL wixl REQUIRED)  # wixl
  set(ANIMIDX_UPGRADE_CODE 9B9C3BAD-3FD1-49A4-BC8B-86FA345DF2E6)
  set(ANIMIDX_MSI_FILES ${PROJECT_BINARY_DIR}/msi/files)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/msi/files.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ANIMIDX_MSI_FILES}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${ANIMIDX_MSI_FILES} --strip
    COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/msi/files.stamp
    DEPENDS animidx animidx-cli ${PROJECT_BINARY_DIR}/zip/README.txt ${PROJECT_BINARY_DIR}/zip/LICENSE.txt
            ${PROJECT_BINARY_DIR}/zip/THIRD-PARTY-NOTICES.txt
    VERBATIM)
  add_custom_target(msi_files DEPENDS ${PROJECT_BINARY_DIR}/msi/files.stamp)

  # Adds the target `target`, which makes the installer of `version` as `msi`
  # (a test builds an older one to upgrade from).
  function(animidx_add_msi target version msi)
    string(UUID product_code NAMESPACE ${ANIMIDX_UPGRADE_CODE} NAME "animidx ${version}" TYPE SHA1 UPPER)
    set(wxs ${PROJECT_SOURCE_DIR}/data/animidx.wxs)
    # wixl takes the files' paths relative to where it runs.
    add_custom_command(OUTPUT ${msi}
      COMMAND ${WIXL} --arch x64 -D Version=${version} -D ProductCode=${product_code}
              -D UpgradeCode=${ANIMIDX_UPGRADE_CODE} -D Publisher=${ANIMIDX_PUBLISHER}
              -D Description=${PROJECT_DESCRIPTION} -D Files=msi/files -D Icon=resources/animidx.ico
              --output ${msi} ${wxs}
      DEPENDS ${wxs} ${PROJECT_BINARY_DIR}/msi/files.stamp ${PROJECT_BINARY_DIR}/resources/animidx.ico
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${msi})
    add_dependencies(${target} msi_files animidx_icon)
  endfunction()

  set(ANIMIDX_MSI ${PROJECT_BINARY_DIR}/msi/animidx-${PROJECT_VERSION}-win64.msi)
  animidx_add_msi(msi ${PROJECT_VERSION} ${ANIMIDX_MSI})
endif()
