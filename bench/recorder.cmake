# SPDX-License-Identifier: GPL-3.0-or-later
add_executable(bench_delta_decoder bench_delta_decoder.cpp)
target_link_libraries(bench_delta_decoder PRIVATE qalcore benchmark::benchmark)

# End to end: a 16 MiB recording from pocket-sim on loopback against a minimal client.
add_executable(bench_recorder_copy bench_recorder_copy.cpp)
target_link_libraries(bench_recorder_copy PRIVATE qallink benchmark::benchmark)
target_compile_definitions(bench_recorder_copy PRIVATE POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")
add_dependencies(bench_recorder_copy pocket-sim)

# The recording view's overview of a long recording: first picture, whole overview, stalls.
add_executable(bench_recording_overview bench_recording_overview.cpp)
target_link_libraries(bench_recording_overview PRIVATE qalgui)

# FLAC export against WAV export of the same decoded recording.
add_executable(bench_recording_export bench_recording_export.cpp)
target_link_libraries(bench_recording_export PRIVATE qallink benchmark::benchmark)

# Streamed copies: the command line against a minimal blocking client of its own (no code of
# the utility's), raw, WAV and FLAC, on the wire benchmarks' tiny device; time and peak memory.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_FLACPP REQUIRED IMPORTED_TARGET flac++)
add_executable(bench_recording_stream bench_recording_stream.cpp)
target_link_libraries(bench_recording_stream PRIVATE benchwiredevice PkgConfig::BENCH_FLACPP)
add_dependencies(bench_recording_stream qal-pocket)
target_compile_definitions(bench_recording_stream PRIVATE QAL_POCKET_BIN="$<TARGET_FILE:qal-pocket>")
