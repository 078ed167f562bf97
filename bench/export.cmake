# Export speed and memory on 200,000 rows x 12 fields: CSV against the sqlite3 shell's own CSV
# output, XML, a new workbook against a bare libxlsxwriter loop, and the tagged document.
# bench/xlsx_reference.py writes the same cells with python3-xlsxwriter for the outside reference.
add_executable(export_bench ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp)
target_link_libraries(export_bench PRIVATE export_core benchmark::benchmark Qt6::Sql)
