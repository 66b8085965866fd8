# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_silent_wait bench_silent_wait.cpp)
target_link_libraries(bench_silent_wait PRIVATE qallink benchmark::benchmark)

# The tiny device on 127.0.0.1 (blocking POSIX sockets, one thread) that the wire benchmarks
# run against, and the utility's jobs against the protocol's floor on it.
add_library(benchwiredevice STATIC wire_device.cpp)
target_include_directories(benchwiredevice PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(benchwiredevice PUBLIC Threads::Threads)

add_executable(bench_wire_floor bench_wire_floor.cpp)
target_link_libraries(bench_wire_floor PRIVATE benchwiredevice qalcore)
add_dependencies(bench_wire_floor qal-pocket)
target_compile_definitions(bench_wire_floor PRIVATE QAL_POCKET_BIN="$<TARGET_FILE:qal-pocket>")

# A long run: one link through a thousand mixed jobs against pocket-sim on loopback, with
# searches and connection resets; resident memory and open descriptors at start and end.
add_executable(bench_soak bench_soak.cpp)
target_link_libraries(bench_soak PRIVATE qallink)
target_compile_definitions(bench_soak PRIVATE POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")
add_dependencies(bench_soak pocket-sim)
