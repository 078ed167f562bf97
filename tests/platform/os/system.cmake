merkant_add_test(systeminfo_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemInfoTest.cpp LIBS platform_core)
