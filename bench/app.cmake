# SPDX-License-Identifier: GPL-3.0-or-later
# The same jobs (a full scan, a 4 MiB update, a 16 MiB recording copy) through the window on the
# offscreen platform and through the command line's path, against pocket-sim on loopback.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(bench_window_vs_cli bench_window_vs_cli.cpp)
target_link_libraries(bench_window_vs_cli PRIVATE qalgui Qt6::Test benchmark::benchmark)
target_compile_definitions(bench_window_vs_cli PRIVATE POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")
add_dependencies(bench_window_vs_cli pocket-sim)

# Peak resident memory of the window copying a long recording from pocket-sim.
add_executable(bench_window_copy_memory bench_window_copy_memory.cpp)
target_link_libraries(bench_window_copy_memory PRIVATE qalgui Qt6::Test)
target_compile_definitions(bench_window_copy_memory PRIVATE POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")
add_dependencies(bench_window_copy_memory pocket-sim)
