# SPDX-License-Identifier: GPL-3.0-or-later
qal_add_tests(qal_receiver_tests
  receiver/test_receiver_page.cpp
)
