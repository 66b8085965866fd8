# SPDX-License-Identifier: GPL-3.0-or-later
# The inputs the fuzz targets once failed on (fuzz/regressions/<target>/), replayed through the
# targets' own entry points, renamed so that several link into one test.
qal_add_tests(qal_fuzz_regression_tests
  fuzz/test_fuzz_regressions.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/fuzz_device_address.cpp
)
set_source_files_properties(${PROJECT_SOURCE_DIR}/fuzz/fuzz_device_address.cpp PROPERTIES
  COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=fuzzDeviceAddressOneInput")
target_compile_definitions(qal_fuzz_regression_tests PRIVATE
  QAL_FUZZ_REGRESSIONS_DIR="${PROJECT_SOURCE_DIR}/fuzz/regressions")
# The memory-file target reads its input through libFuzzer's FuzzedDataProvider.h, a header that
# comes with clang (libclang-rt-*-dev): found where clang keeps it.
file(GLOB _qal_clang_includes /usr/lib/llvm-*/lib/clang/*/include)
find_path(QAL_FUZZED_DATA_PROVIDER_DIR fuzzer/FuzzedDataProvider.h PATHS ${_qal_clang_includes})
if(QAL_FUZZED_DATA_PROVIDER_DIR)
  # The one header, not clang's whole include folder (its stddef.h is not for GCC).
  set(_qal_provider ${CMAKE_CURRENT_BINARY_DIR}/fuzzed_data_provider)
  configure_file(${QAL_FUZZED_DATA_PROVIDER_DIR}/fuzzer/FuzzedDataProvider.h
    ${_qal_provider}/fuzzer/FuzzedDataProvider.h COPYONLY)
  target_sources(qal_fuzz_regression_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/fuzz_memory_file.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/fuzz/fuzz_memory_file.cpp PROPERTIES
    COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=fuzzMemoryFileOneInput"
    INCLUDE_DIRECTORIES "${_qal_provider}")
  target_compile_definitions(qal_fuzz_regression_tests PRIVATE QAL_HAVE_FUZZED_DATA_PROVIDER)
else()
  message(STATUS "FuzzedDataProvider.h not found: the memory-file fuzz regressions are not replayed")
endif()
