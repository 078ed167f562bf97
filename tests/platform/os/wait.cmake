merkant_add_test(wait_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/WaitTest.cpp LIBS platform_core)
