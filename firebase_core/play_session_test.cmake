# One whole Dart-side session through the command-line tool, run the way the
# program runs: configuration file in the working directory, heartbeat stores
# in the application-data folder.
#
#   cmake -DTOOL=corvane-session -DWORK_DIR=dir -DSESSION=file_or_name
#         [-DCONFIG=json] [-DEXPECTED=transcript] [-DEXPECTED_ERRORS=file]
#         [-DEXIT_CODE=0] [-DERROR_TEXT=text] [-DHEARTBEAT_APPS=name,name]
#         -P play_session_test.cmake
#
# WORK_DIR is emptied and becomes the working directory; WORK_DIR/appdata is
# the application-data folder (XDG_DATA_HOME). An existing SESSION file is
# copied into WORK_DIR and played by its bare name, so the transcript does not
# depend on where the tree is; any other SESSION is handed to the tool as it
# stands. CONFIG is copied in as "virore-services-desktop.json".
#
# Checks: the exit code is EXIT_CODE; standard output equals the EXPECTED file
# and standard error the EXPECTED_ERRORS file, byte for byte; standard error
# contains ERROR_TEXT, in which "<WORK_DIR>" stands for the working directory
# as the tool sees it (symbolic links resolved); each app in HEARTBEAT_APPS
# has a non-empty heartbeat store.

foreach(required TOOL WORK_DIR SESSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "play_session_test: ${required} is not set")
  endif()
endforeach()
if(NOT DEFINED EXIT_CODE)
  set(EXIT_CODE 0)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/appdata")
if(DEFINED CONFIG)
  file(COPY_FILE "${CONFIG}" "${WORK_DIR}/virore-services-desktop.json")
endif()
set(session_argument "${SESSION}")
if(EXISTS "${SESSION}" AND NOT IS_DIRECTORY "${SESSION}")
  get_filename_component(session_argument "${SESSION}" NAME)
  file(COPY_FILE "${SESSION}" "${WORK_DIR}/${session_argument}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK_DIR}/appdata"
          "${TOOL}" "${session_argument}"
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)

set(failures "")
if(NOT "${exit_code}" STREQUAL "${EXIT_CODE}")
  string(APPEND failures "exit code ${exit_code}, expected ${EXIT_CODE}\n")
endif()
# Appends to `failures` how `actual` differs from the contents of `expected_file`.
function(compare_with_file what actual expected_file)
  file(READ "${expected_file}" expected)
  if(NOT actual STREQUAL expected)
    get_filename_component(name "${expected_file}" NAME)
    file(WRITE "${WORK_DIR}/actual.${name}" "${actual}")
    execute_process(COMMAND diff -u "${expected_file}" "${WORK_DIR}/actual.${name}"
                    OUTPUT_VARIABLE difference)
    set(failures "${failures}${what} differs from ${expected_file}:\n${difference}" PARENT_SCOPE)
  endif()
endfunction()
if(DEFINED EXPECTED)
  compare_with_file("standard output" "${output}" "${EXPECTED}")
endif()
if(DEFINED EXPECTED_ERRORS)
  compare_with_file("standard error" "${errors}" "${EXPECTED_ERRORS}")
endif()
if(DEFINED ERROR_TEXT)
  file(REAL_PATH "${WORK_DIR}" real_work_dir)
  string(REPLACE "<WORK_DIR>" "${real_work_dir}" ERROR_TEXT "${ERROR_TEXT}")
  string(FIND "${errors}" "${ERROR_TEXT}" found)
  if(found EQUAL -1)
    string(APPEND failures "standard error lacks \"${ERROR_TEXT}\"\n")
  endif()
endif()
string(REPLACE "," ";" heartbeat_apps "${HEARTBEAT_APPS}")
foreach(app IN LISTS heartbeat_apps)
  set(store "${WORK_DIR}/appdata/firebase-heartbeat/heartbeats-${app}")
  set(store_size 0)
  if(EXISTS "${store}")
    file(SIZE "${store}" store_size)
  endif()
  if(store_size EQUAL 0)
    string(APPEND failures "no heartbeat store for app ${app} at ${store}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}standard error was:\n${errors}")
endif()
