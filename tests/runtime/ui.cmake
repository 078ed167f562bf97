merkant_add_test(runtime_ui_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MessageDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConnectDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramSeamsTest.cpp
  LIBS runtime_ui installer_ui)
target_compile_definitions(runtime_ui_tests PRIVATE
  MERKANT_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
