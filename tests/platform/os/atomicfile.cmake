merkant_add_test(atomic_file_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/AtomicFileTest.cpp LIBS platform_core)
