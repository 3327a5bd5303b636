#!/usr/bin/env bash
# wine_record_replay_test.sh WINDOWS_BUILD NATIVE_BUILD: a run of the demo
# program recorded under Wine replays natively without a difference.
#
# The demo Corvane.exe plays the session shipped in its package, in the
# package folder as its working directory (as scripts/run starts it), twice:
# with CORVANE_RECORD_SESSION relative to that folder, and as a Z:\ path.
# Each recording is then replayed by the native corvane-session --check in a
# working directory of its own holding the package's configuration file; the
# check must compare every reply and find no difference, and the replies it
# prints must be those the program printed.
#
# Run it under scripts/wine-session (Wine prefix and display). Exits non-zero
# with what went wrong on the first failure.
set -euo pipefail
windows=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
tool=$native/stand_in_engine/corvane-session
package=$windows/package
work=$windows/record-replay-test
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "wine_record_replay_test: $*" >&2
  exit 1
}

# The reply lines of a transcript, without Windows line ends.
replies() { tr -d '\r' < "$1" | grep '^reply ' || true; }

check() {  # check NAME SETTING: record with SETTING, then replay NAME.recording
  local name=$1 setting=$2
  local recording=$work/$name.recording
  (cd "$package" && CORVANE_RECORD_SESSION=$setting wine ./Corvane.exe) \
    > "$work/$name.program.out" 2> "$work/$name.program.err" ||
    fail "$name: Corvane.exe exited with $?; its errors:"$'\n'"$(cat "$work/$name.program.err")"
  [ -s "$recording" ] || fail "$name: no recording at $recording (setting $setting)"
  tr -d '\r' < "$work/$name.program.err" | grep -q "session recording: recording .* to .*$name.recording; " ||
    fail "$name: the program did not say where it records:"$'\n'"$(cat "$work/$name.program.err")"

  local replay=$work/$name.replay
  mkdir -p "$replay/appdata"
  cp "$package/virore-services-desktop.json" "$replay/"
  cp "$recording" "$replay/"
  (cd "$replay" && XDG_DATA_HOME=$replay/appdata "$tool" --check "$name.recording") \
    > "$work/$name.replay.out" 2> "$work/$name.replay.err" ||
    fail "$name: the replay found a difference:"$'\n'"$(cat "$work/$name.replay.err")"
  grep -Eq '^check: compared [1-9][0-9]*, differed 0, no reply 0, without a recorded reply 0$' \
    "$work/$name.replay.err" ||
    fail "$name: the check did not compare every reply:"$'\n'"$(cat "$work/$name.replay.err")"
  diff <(replies "$work/$name.program.out") <(replies "$work/$name.replay.out") > "$work/$name.diff" ||
    fail "$name: the replayed replies differ from the program's:"$'\n'"$(cat "$work/$name.diff")"
  echo "$name: $(grep -c '^# message ' "$recording") messages recorded, replayed without a difference"
}

check relative '..\record-replay-test\relative.recording'
check z-drive "Z:${work//\//\\}\\z-drive.recording"
