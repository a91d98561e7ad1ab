# One command-line case: copy inputs into a fresh work folder, run velmora-cli there, check its
# exit status, its output files byte for byte and what it printed.
#   CLI       the velmora-cli executable
#   WORK      work folder, emptied first; the command runs in it
#   COPY      "source>name" items copied into WORK
#   ARGS      the arguments
#   EXIT      the expected exit status
#   COMPARE   "file>expected" items: a file of WORK and the expected file
#   STDOUT, STDERR   texts that must occur in what the command printed
#   EXISTS, MISSING  files of WORK that must, or must not, exist afterwards
# Lists are separated by "|" (";" would be split by add_test).
cmake_minimum_required(VERSION 3.25)
foreach(list_name COPY ARGS COMPARE STDOUT STDERR EXISTS MISSING)
  string(REPLACE "|" ";" ${list_name} "${${list_name}}")
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(item IN LISTS COPY)
  string(REPLACE ">" ";" pair "${item}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  configure_file("${source}" "${WORK}/${name}" COPYONLY)
endforeach()

execute_process(COMMAND "${CLI}" ${ARGS} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(failures "")
if(NOT "${status}" STREQUAL "${EXIT}")
  string(APPEND failures "exit status ${status}, expected ${EXIT}\n")
endif()

foreach(item IN LISTS COMPARE)
  string(REPLACE ">" ";" pair "${item}")
  list(GET pair 0 actual)
  list(GET pair 1 expected)
  if(NOT EXISTS "${WORK}/${actual}")
    string(APPEND failures "${actual} was not written\n")
    continue()
  endif()
  file(READ "${WORK}/${actual}" actual_hex HEX)
  file(READ "${expected}" expected_hex HEX)
  if(NOT actual_hex STREQUAL expected_hex)
    # The first differing line, counted at line feeds (0a) in the hex text.
    string(LENGTH "${actual_hex}" n_actual)
    string(LENGTH "${expected_hex}" n_expected)
    set(line 1)
    set(line_start 0)
    set(pos 0)
    while(pos LESS n_actual AND pos LESS n_expected)
      string(SUBSTRING "${actual_hex}" ${pos} 2 a)
      string(SUBSTRING "${expected_hex}" ${pos} 2 e)
      if(NOT a STREQUAL e)
        break()
      endif()
      math(EXPR pos "${pos} + 2")
      if(a STREQUAL "0a")
        math(EXPR line "${line} + 1")
        set(line_start ${pos})
      endif()
    endwhile()
    # The differing line of each file, as raw bytes.
    math(EXPR offset "${line_start} / 2")
    file(READ "${WORK}/${actual}" a_line OFFSET ${offset} LIMIT 200)
    file(READ "${expected}" e_line OFFSET ${offset} LIMIT 200)
    string(REGEX REPLACE "\r?\n.*" "" a_line "${a_line}")
    string(REGEX REPLACE "\r?\n.*" "" e_line "${e_line}")
    string(APPEND failures "${actual} differs from ${expected} at line ${line}:\n"
                           "  expected [${e_line}]\n  actual   [${a_line}]\n")
  endif()
endforeach()

foreach(text IN LISTS STDOUT)
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND failures "stdout lacks \"${text}\"\n")
  endif()
endforeach()
foreach(text IN LISTS STDERR)
  string(FIND "${err}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND failures "stderr lacks \"${text}\"\n")
  endif()
endforeach()
foreach(name IN LISTS EXISTS)
  if(NOT EXISTS "${WORK}/${name}")
    string(APPEND failures "${name} was not written\n")
  endif()
endforeach()
foreach(name IN LISTS MISSING)
  if(EXISTS "${WORK}/${name}")
    string(APPEND failures "${name} should not exist\n")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" " " command_line "${ARGS}")
  message(FATAL_ERROR "velmora-cli ${command_line}\n${failures}--- stdout ---\n${out}--- stderr ---\n${err}")
endif()
