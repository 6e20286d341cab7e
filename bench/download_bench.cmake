# The download benchmark's driver (run by bench/download_bench.sh with the loopback HTTP peer).
# Included from the peer's folder, which builds the peer program the script also needs.
add_executable(download_bench_driver ${CMAKE_SOURCE_DIR}/bench/download_bench_driver.cpp)
target_link_libraries(download_bench_driver PRIVATE luahost)
set_target_properties(download_bench_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
