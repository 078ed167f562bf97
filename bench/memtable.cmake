# Memory table speed: filter and case-insensitive locate against SQLite in memory, and file
# save plus load in the binary format against the XML data packet; append against SQLite's C
# interface.
find_package(SQLite3 REQUIRED)
add_executable(memtable_bench ${CMAKE_CURRENT_LIST_DIR}/memtable_bench.cpp)
target_link_libraries(memtable_bench PRIVATE platform_core benchmark::benchmark Qt6::Sql SQLite::SQLite3)
