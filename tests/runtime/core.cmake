merkant_add_test(runtime_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RuntimeFixture.h
    ${CMAKE_CURRENT_LIST_DIR}/ConfigTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkstationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EnvironmentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SeamsTest.cpp
  LIBS runtime_core)
