# SPDX-License-Identifier: GPL-3.0-or-later
# A full 800 x 480 scan from pocket-sim on loopback: the scan operation against a minimal
# client that sends the same request and acknowledgements (the floor).
add_executable(bench_display_scan bench_display_scan.cpp)
target_link_libraries(bench_display_scan PRIVATE qallink Qt6::Network benchmark::benchmark)
target_compile_definitions(bench_display_scan PRIVATE POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")
add_dependencies(bench_display_scan pocket-sim)
