merkant_add_test(process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProcessTest.cpp LIBS platform_core)
