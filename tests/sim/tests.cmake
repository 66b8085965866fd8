# SPDX-License-Identifier: GPL-3.0-or-later
# The simulated device: its own codecs against the utility's, and its faults end to end.
qal_add_tests(qal_sim_tests
  sim/test_device_codecs.cpp
  sim/test_sim_faults_e2e.cpp
)
target_compile_definitions(qal_sim_tests PRIVATE POCKET_SIM_BIN="$<TARGET_FILE:pocket-sim>")
