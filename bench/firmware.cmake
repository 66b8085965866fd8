# Firmware upload to pocket-sim on loopback: the utility's transfer against a minimal blocking
# client that sends the same blocks and waits for the same replies.
add_executable(bench_firmware_upload bench_firmware_upload.cpp)
target_link_libraries(bench_firmware_upload PRIVATE qallink)
add_dependencies(bench_firmware_upload pocket-sim)
target_compile_definitions(bench_firmware_upload PRIVATE POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")
