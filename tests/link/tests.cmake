# SPDX-License-Identifier: GPL-3.0-or-later
qal_add_tests(qal_link_tests
  link/test_frame_assembler.cpp
  link/test_reply_dispatch.cpp
  link/test_device_link.cpp
  link/test_lazy_timer.cpp
  link/test_tcp_device_socket.cpp
  link/test_device_address.cpp
  link/test_cancel_every_await.cpp
  e2e/test_info.cpp
  e2e/test_info_json.cpp
)
