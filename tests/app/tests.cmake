# SPDX-License-Identifier: GPL-3.0-or-later
qal_add_tests(qal_app_tests
  app/test_main_window.cpp
  app/test_window_layout.cpp
  app/test_close_during_job.cpp
  app/test_dialog_during_job.cpp
  app/test_cli_usage.cpp
  app/test_cli_diagnosis.cpp
  app/test_cli_progress.cpp
  app/test_cli_text.cpp
  app/test_cli_json.cpp
  app/test_cli_address.cpp
  app/test_no_display.cpp
)
target_compile_definitions(qal_app_tests PRIVATE QAL_POCKET_BIN="$<TARGET_FILE:qal-pocket>")
target_link_libraries(qal_app_tests PRIVATE Qt6::Test)
# The texts of every page once more at twice the scale.
add_test(NAME WindowText.ScaleFactor2 COMMAND qal_app_tests --gtest_filter=FontSizes/WindowText.*)
set_tests_properties(WindowText.ScaleFactor2 PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2;QAL_POCKET_DEVICE=127.0.0.1:1;LANGUAGE=en")
# What the package installs around the program: the application id and the settings taken over
# from the old location, and the shell completion written from the command table.
qal_add_tests(qal_app_install_tests app/test_app_identity.cpp app/test_completion.cpp)
# The language: the choice, the command line and pocket-sim in German.
qal_add_tests(qal_language_tests app/test_language.cpp)
target_compile_definitions(qal_language_tests PRIVATE
  QAL_POCKET_BIN="$<TARGET_FILE:qal-pocket>" POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")
# Every text of the sources has a finished German translation in translations/qal-pocket_de.ts.
add_test(NAME translations.complete
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-translations.sh $<TARGET_FILE:Qt6::lupdate> ${PROJECT_SOURCE_DIR})
