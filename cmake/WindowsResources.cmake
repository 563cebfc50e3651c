# The resources of the Windows programs (src/resources): the icon, made from
# data/animidx.svg at build time, the version information and a manifest of
# each program's own, all with the version of project(VERSION) and the
# publisher of ANIMIDX_PUBLISHER. Each program
# has one .rc that names itself and includes ProgramResources.rc.
include_guard(GLOBAL)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)  # librsvg2-bin
find_program(ICOTOOL icotool REQUIRED)            # icoutils

set(ANIMIDX_RESOURCE_SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/resources)
set(ANIMIDX_RESOURCE_DIR ${PROJECT_BINARY_DIR}/resources)
set(ANIMIDX_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
configure_file(${ANIMIDX_RESOURCE_SOURCE_DIR}/ProgramVersion.h.in ${ANIMIDX_RESOURCE_DIR}/ProgramVersion.h @ONLY)

# The ids of the resources, for the code that loads them.
add_library(animidx_resource_ids INTERFACE)
target_include_directories(animidx_resource_ids INTERFACE ${ANIMIDX_RESOURCE_SOURCE_DIR})

# Every size Windows asks for at 100 to 200 % scaling, each rendered from the
# drawing; 16 pixels from a drawing of its own on the pixel grid, since the
# large one scaled that far is a blur. The small sizes as 32-bit bitmaps (the
# drawings have pixels of partial alpha, which makes icotool keep 32 bits),
# 256 pixels as PNG, as Windows stores them.
set(icon ${ANIMIDX_RESOURCE_DIR}/animidx.ico)
set(bitmaps)
foreach(size 16 20 24 32 40 48 64 256)
  set(png ${ANIMIDX_RESOURCE_DIR}/animidx-${size}.png)
  set(svg ${PROJECT_SOURCE_DIR}/data/animidx.svg)
  if(size EQUAL 16)
    set(svg ${PROJECT_SOURCE_DIR}/data/animidx-16.svg)
  endif()
  add_custom_command(OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
    DEPENDS ${svg} VERBATIM)
  if(size EQUAL 256)
    set(large ${png})
  else()
    list(APPEND bitmaps ${png})
  endif()
endforeach()
add_custom_command(OUTPUT ${icon}
  COMMAND ${ICOTOOL} --create --output ${icon} ${bitmaps} --raw=${large}
  DEPENDS ${bitmaps} ${large} VERBATIM)
add_custom_target(animidx_icon DEPENDS ${icon})

# Adds `rc` to `target`, with a manifest that names the program after the
# target. `kind` is WINDOW or CONSOLE: the template's lines that begin with
# @WINDOW@ (visual styles, DPI awareness) go only into a window's manifest,
# since a console program has no window to style or to lay out. The .rc is
# compiled again when the icon or the manifest change.
function(animidx_add_resources target rc kind)
  # Set again: a function runs in the scope of the folder that calls it.
  set(ANIMIDX_RESOURCE_SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/resources)
  set(ANIMIDX_RESOURCE_DIR ${PROJECT_BINARY_DIR}/resources)
  set(ANIMIDX_VERSION_DOTTED "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(ANIMIDX_PROGRAM ${target})
  set(template ${ANIMIDX_RESOURCE_SOURCE_DIR}/program.manifest.in)
  file(READ ${template} manifest)
  if(kind STREQUAL "WINDOW")
    set(WINDOW "")
  elseif(kind STREQUAL "CONSOLE")
    string(REGEX REPLACE "\n@WINDOW@[^\n]*" "" manifest "${manifest}")
  else()
    message(FATAL_ERROR "animidx_add_resources: kind ${kind} is neither WINDOW nor CONSOLE")
  endif()
  set(manifest_dir ${ANIMIDX_RESOURCE_DIR}/${target})
  file(CONFIGURE OUTPUT ${manifest_dir}/program.manifest CONTENT "${manifest}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template})
  target_sources(${target} PRIVATE ${rc})
  target_include_directories(${target} PRIVATE ${manifest_dir} ${ANIMIDX_RESOURCE_DIR} ${ANIMIDX_RESOURCE_SOURCE_DIR})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
    "${ANIMIDX_RESOURCE_DIR}/animidx.ico;${manifest_dir}/program.manifest;${ANIMIDX_RESOURCE_DIR}/ProgramVersion.h;${ANIMIDX_RESOURCE_SOURCE_DIR}/ProgramResources.rc;${ANIMIDX_RESOURCE_SOURCE_DIR}/ProgramResources.h")
  add_dependencies(${target} animidx_icon)
  # Marked terminal-server aware: Remote Desktop sessions leave its view of
  # the Windows folder alone.
  target_link_options(${target} PRIVATE -Wl,--tsaware)
endfunction()
