# SPDX-License-Identifier: GPL-3.0-or-later
# Windows and macOS: Qt's deployment script copies the Qt libraries and plugins next to the
# program on `cmake --install` (windeployqt / macdeployqt). Untested here: this project is
# built and checked on Debian only.
#
# qal-pocket stays a console program on Windows so that its command line prints to the
# terminal that started it; on macOS it becomes the bundle qal-pocket.app.
set_target_properties(qal-pocket PROPERTIES
  MACOSX_BUNDLE ON
  MACOSX_BUNDLE_BUNDLE_NAME "QAL Pocket"
  MACOSX_BUNDLE_GUI_IDENTIFIER ${QAL_APP_ID}
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})

if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
  qt_generate_deploy_app_script(TARGET qal-pocket OUTPUT_SCRIPT deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
else()
  qt_generate_deploy_app_script(TARGET qal-pocket FILENAME_VARIABLE deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
endif()
install(SCRIPT ${deploy_script})

set(CPACK_PACKAGE_NAME qal-pocket)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QAL Pocket Service Team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QAL_SUMMARY}")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DragNDrop)
endif()
include(CPack)
