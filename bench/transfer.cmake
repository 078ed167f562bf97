# FTP transfer speed on loopback: the transfer window's download and upload steps and the update
# download against the curl command line on the same server, with the process's peak memory.
add_executable(transfer_bench ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp)
target_link_libraries(transfer_bench PRIVATE transfer_ui benchmark::benchmark)
target_compile_definitions(transfer_bench PRIVATE
  MERKANT_FTP_SERVER="${CMAKE_SOURCE_DIR}/tests/fixtures/ftp/ftp_server.py")
