# SPDX-License-Identifier: GPL-3.0-or-later
# The application icon: one SVG (packaging/icons/qal-pocket.svg), rendered at build time into
# the PNGs of the icon theme, which the window also uses (through the resources).
#
#   qal_add_icon_resources(TARGET)  renders the PNGs and puts them into TARGET's resources as
#                                   :/icons/hicolor/<N>x<N>/apps/qal-pocket.png
set(QAL_ICON_NAME qal-pocket)
set(QAL_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/icons/qal-pocket.svg)
set(QAL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QAL_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

function(qal_add_icon_resources target)
  add_executable(qal-icon-render ${CMAKE_SOURCE_DIR}/packaging/icons/render_icon.cpp)
  target_link_libraries(qal-icon-render PRIVATE Qt6::Gui Qt6::Svg)

  set(pngs)
  foreach(size IN LISTS QAL_ICON_SIZES)
    list(APPEND pngs ${QAL_ICON_DIR}/hicolor/${size}x${size}/apps/${QAL_ICON_NAME}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${pngs}
    COMMAND qal-icon-render ${QAL_ICON_SVG} ${QAL_ICON_DIR} ${QAL_ICON_NAME} ${QAL_ICON_SIZES}
    DEPENDS qal-icon-render ${QAL_ICON_SVG}
    COMMENT "Rendering the application icon"
    VERBATIM)
  qt_add_resources(${target} qal_icons PREFIX /icons BASE ${QAL_ICON_DIR} FILES ${pngs})
endfunction()
