# SPDX-License-Identifier: GPL-3.0-or-later
# Runs `PROGRAM --completion KIND` and writes what it prints to OUTPUT; with TEMPLATE, OUTPUT is
# TEMPLATE with its line @QAL_COMMAND_SYNOPSIS@ replaced by it (the man page's synopsis).
#
#   cmake -DPROGRAM=qal-pocket -DKIND=bash|zsh|fish|scdoc -DOUTPUT=FILE [-DTEMPLATE=FILE] -P write-completion.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                        ${PROGRAM} --completion ${KIND}
                OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --completion ${KIND} failed: ${rc}")
endif()
if(TEMPLATE)
  file(READ ${TEMPLATE} page)
  string(FIND "${page}" "@QAL_COMMAND_SYNOPSIS@\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${TEMPLATE} has no line @QAL_COMMAND_SYNOPSIS@")
  endif()
  string(REPLACE "@QAL_COMMAND_SYNOPSIS@\n" "${text}" text "${page}")
endif()
file(WRITE ${OUTPUT} "${text}")
