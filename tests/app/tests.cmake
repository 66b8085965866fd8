qal_add_tests(qal_app_tests
  app/test_main_window.cpp
)
