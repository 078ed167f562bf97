merkant_add_test(db_routines_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ConnectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParamsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GlobalDBTest.cpp
  LIBS runtime_core)
