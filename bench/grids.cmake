# Grid speed and memory: a grid with stored columns over a 200,000-row memory table scrolled end
# to end against a bare table view over the same model, and record copy between memory tables.
add_executable(grids_bench ${CMAKE_CURRENT_LIST_DIR}/grids_bench.cpp)
target_link_libraries(grids_bench PRIVATE grids_ui benchmark::benchmark Qt6::Widgets)
target_compile_definitions(grids_bench PRIVATE
  MERKANT_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
