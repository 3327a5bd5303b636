# A session recorded and played again: the tool plays SESSION with recording
# on, then replays the recording with --check in another working directory
# with the same configuration file.
#
#   cmake -DTOOL=corvane-session -DWORK_DIR=dir -DSESSION=file -DCONFIG=json
#         -P record_and_replay_test.cmake
#
# Checks:
#   - recording: exit 0, the start line on standard error, and a child
#     process that does not see the setting; the recording holds the API key
#     that only the configuration file supplied;
#   - replay with --check: exit 0, no difference, and the same standard output
#     except for the "dart args" line (which names the file played) and the
#     "spawned pid" lines (spawn steps are not messages);
#   - the recording with one reply byte changed: exit 1, naming that message;
#   - a replay told to record into the file it plays: exit 2, the file kept;
#   - an empty setting: no recording, no file, no start line.

foreach(required TOOL WORK_DIR SESSION CONFIG)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "record_and_replay_test: ${required} is not set")
  endif()
endforeach()

set(failures "")
macro(fail text)
  string(APPEND failures "${text}\n")
endmacro()

file(REMOVE_RECURSE "${WORK_DIR}")
# run_tool(FOLDER RECORD_SETTING|"" args...): the tool in WORK_DIR/FOLDER,
# which gets the configuration file and an application-data folder; sets
# exit_code, output and errors. RECORD_SETTING "-" leaves the setting unset.
function(run_tool folder setting)
  set(dir "${WORK_DIR}/${folder}")
  file(MAKE_DIRECTORY "${dir}/appdata")
  file(COPY_FILE "${CONFIG}" "${dir}/virore-services-desktop.json")
  set(environment "XDG_DATA_HOME=${dir}/appdata")
  if(NOT setting STREQUAL "-")
    list(APPEND environment "CORVANE_RECORD_SESSION=${setting}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${environment} "${TOOL}" ${ARGN}
    WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(exit_code "${result}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
  set(errors "${err}" PARENT_SCOPE)
endfunction()

# The transcript without the lines that differ by design.
function(comparable transcript variable)
  string(REGEX REPLACE "dart args [^\n]*\n" "" transcript "${transcript}")
  string(REGEX REPLACE "spawned pid [0-9]+\n" "" transcript "${transcript}")
  set(${variable} "${transcript}" PARENT_SCOPE)
endfunction()

# 1. The recorded run.
file(MAKE_DIRECTORY "${WORK_DIR}/record")
file(COPY_FILE "${SESSION}" "${WORK_DIR}/record/played.session")
run_tool(record "recording.session" played.session)
set(recording_file "${WORK_DIR}/record/recording.session")
set(recorded_output "${output}")
if(NOT exit_code STREQUAL "0")
  fail("recording run: exit code ${exit_code}\n${errors}")
endif()
string(FIND "${errors}" "session recording: recording the messages that the application sends and the native replies to ${recording_file}; the file holds them as they are, the application's API keys included" found)
if(found EQUAL -1)
  fail("recording run: no start line naming ${recording_file}:\n${errors}")
endif()
if(NOT EXISTS "${recording_file}")
  message(FATAL_ERROR "${failures}no recording at ${recording_file}")
endif()
file(READ "${WORK_DIR}/record/child_environment.txt" child_environment)
if(NOT child_environment STREQUAL "setting seen by a child: none\n")
  fail("a process the tool started saw the setting: ${child_environment}")
endif()
file(READ "${recording_file}" recording)
# "key-from-the-configuration-file", which the application never sent.
string(HEX "key-from-the-configuration-file" completed_key)
string(FIND "${recording}" "# reply 2 hex:" reply_two)
string(FIND "${recording}" "${completed_key}" key_at)
if(reply_two EQUAL -1 OR key_at LESS reply_two)
  fail("the recording lacks the API key completed from the configuration file in reply 2")
endif()

# 2. The replay, checked.
file(MAKE_DIRECTORY "${WORK_DIR}/replay")
file(COPY_FILE "${recording_file}" "${WORK_DIR}/replay/recording.session")
run_tool(replay "-" --check recording.session)
if(NOT exit_code STREQUAL "0")
  fail("checked replay: exit code ${exit_code}\n${errors}")
endif()
if(NOT errors MATCHES "check: compared [1-9][0-9]*, differed 0, no reply 0, without a recorded reply 0\n")
  fail("checked replay: no clean summary line:\n${errors}")
endif()
comparable("${recorded_output}" expected)
comparable("${output}" actual)
if(NOT actual STREQUAL expected)
  file(WRITE "${WORK_DIR}/recorded.transcript" "${expected}")
  file(WRITE "${WORK_DIR}/replayed.transcript" "${actual}")
  execute_process(COMMAND diff -u "${WORK_DIR}/recorded.transcript" "${WORK_DIR}/replayed.transcript"
                  OUTPUT_VARIABLE difference)
  fail("the replay's transcript differs from the recorded run's:\n${difference}")
endif()

# 3. One reply byte changed: "session-first" becomes "session-firsT" in the
# reply to message 1 only.
string(HEX "session-first" name_hex)
string(HEX "session-firsT" changed_hex)
string(REGEX MATCH "# reply 1 hex:[0-9a-f]*" reply_one "${recording}")
string(REPLACE "${name_hex}" "${changed_hex}" changed_reply "${reply_one}")
string(REPLACE "${reply_one}" "${changed_reply}" changed "${recording}")
if(changed STREQUAL recording)
  fail("could not change reply 1 of the recording")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}/changed")
file(WRITE "${WORK_DIR}/changed/recording.session" "${changed}")
run_tool(changed "-" --check recording.session)
if(NOT exit_code STREQUAL "1")
  fail("changed reply: exit code ${exit_code}, expected 1")
endif()
if(NOT errors MATCHES "message 1 \\(line [0-9]+\\) dev\\.flutter\\.pigeon\\.firebase_core_platform_interface\\.FirebaseCoreHostApi\\.initializeApp: expected \\[response\\[\"session-firsT\", [^\n]*, got \\[response\\[\"session-first\", ")
  fail("changed reply: message 1 not named with both values:\n${errors}")
endif()
if(NOT errors MATCHES "check: compared [0-9]+, differed 1, no reply 0")
  fail("changed reply: the summary does not show one difference:\n${errors}")
endif()

# 4. A replay that would record into its own recording, named another way.
file(MAKE_DIRECTORY "${WORK_DIR}/replay/sub")
file(READ "${WORK_DIR}/replay/recording.session" before)
run_tool(replay "sub/../recording.session" --check recording.session)
file(READ "${WORK_DIR}/replay/recording.session" after)
if(NOT exit_code STREQUAL "2")
  fail("replay into its own recording: exit code ${exit_code}, expected 2")
endif()
string(FIND "${errors}" "is the session file to play; a replay never records over what it plays" found)
if(found EQUAL -1)
  fail("replay into its own recording: no message:\n${errors}")
endif()
if(NOT before STREQUAL after)
  fail("replay into its own recording: the recording changed")
endif()

# 5. An empty setting is no setting.
file(MAKE_DIRECTORY "${WORK_DIR}/empty")
file(WRITE "${WORK_DIR}/empty/one.session"
  "send dev.flutter.pigeon.firebase_core_platform_interface.FirebaseCoreHostApi.initializeCore null\n")
run_tool(empty "" one.session)
file(GLOB made "${WORK_DIR}/empty/*")
list(REMOVE_ITEM made "${WORK_DIR}/empty/one.session" "${WORK_DIR}/empty/appdata"
     "${WORK_DIR}/empty/virore-services-desktop.json")
if(NOT exit_code STREQUAL "0" OR errors MATCHES "session recording" OR made)
  fail("empty setting: exit code ${exit_code}, files made: ${made}\n${errors}")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
