# SPDX-License-Identifier: GPL-3.0-or-later
# Firmware upload to pocket-sim on loopback: the utility's transfer against a minimal blocking
# client that sends the same blocks and waits for the same replies.
add_executable(bench_firmware_upload bench_firmware_upload.cpp)
target_link_libraries(bench_firmware_upload PRIVATE qallink)
add_dependencies(bench_firmware_upload pocket-sim)
target_compile_definitions(bench_firmware_upload PRIVATE POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")

# Peak resident memory of `qal-pocket firmware update` for 16, 64 and 200 MB files against the
# tiny device (bench/wire_device.h).
add_executable(bench_firmware_memory bench_firmware_memory.cpp)
target_link_libraries(bench_firmware_memory PRIVATE benchwiredevice)
add_dependencies(bench_firmware_memory qal-pocket)
target_compile_definitions(bench_firmware_memory PRIVATE QAL_POCKET_BIN="$<TARGET_FILE:qal-pocket>")
