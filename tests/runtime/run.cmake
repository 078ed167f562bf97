merkant_add_test(run_command_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/RunCommandTest.cpp
  LIBS runtime_core)
