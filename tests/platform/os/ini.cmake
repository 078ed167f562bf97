merkant_add_test(ini_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FileMaskTest.cpp
  LIBS platform_core)
