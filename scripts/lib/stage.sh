# shellcheck shell=bash
# Sourced by the scripts: set-up work shown as stages on standard error, so
# that standard output stays for what the command itself prints.
#
# stage LABEL LOG COMMAND...: runs COMMAND (standard input empty) with its
# standard output and error in the file LOG, and shows on standard error, as
# "SCRIPT: LABEL: ...", how far it got: the latest "[ NN%]" figure that
# COMMAND printed (a CMake build's progress) and the seconds so far. On a
# terminal that is one line, updated in place; otherwise one line when the
# stage starts, one at each quarter of the figure, and one at the end. When
# COMMAND fails the last line says so and names LOG, and the end of LOG
# follows. Returns COMMAND's exit status.
stage() {
  local label=$1 log=$2
  shift 2
  local who
  who=$(basename "$0")
  mkdir -p "$(dirname "$log")"
  local errexit=0
  [[ $- == *e* ]] && errexit=1
  set +e
  SECONDS=0
  "$@" </dev/null 2>&1 | tee "$log" | _stage_show "$who: $label"
  local status=${PIPESTATUS[0]}
  local took=$SECONDS
  local percent
  percent=$(grep -o '^\[ *[0-9]*%\]' "$log" | tail -n 1 | tr -dc 0-9)
  [ $errexit -eq 0 ] || set -e
  if [ "$status" -eq 0 ]; then
    echo "$who: $label: done in $took s" >&2
  else
    echo "$who: $label: FAILED after $took s${percent:+ at $percent%} (log: $log); its end:" >&2
    tail -n 20 "$log" | sed 's/^/    /' >&2
  fi
  return "$status"
}

# _stage_show PREFIX: reads a command's output and shows its progress (above).
_stage_show() {
  local prefix=$1 line="" part percent="" shown="" quarter=0 now
  local tty=0
  [ -t 2 ] && tty=1
  [ $tty -eq 1 ] || echo "$prefix ..." >&2
  while :; do
    # A timed-out read keeps what it got of a line; the next read goes on.
    if IFS= read -r -t 0.5 part; then
      line+=$part
      [[ $line =~ ^\[\ *([0-9]+)%\] ]] && percent=${BASH_REMATCH[1]}
      line=""
    elif [ $? -gt 128 ]; then
      line+=$part
    else
      break
    fi
    if [ $tty -eq 1 ]; then
      now="$prefix: ${percent:+$percent%, }$SECONDS s"
      [ "$now" = "$shown" ] || printf '\r\033[K%s' "$now" >&2
      shown=$now
    elif [ -n "$percent" ] && [ $((percent / 25)) -gt $quarter ] && [ "$percent" -lt 100 ]; then
      quarter=$((percent / 25))
      echo "$prefix: $percent%" >&2
    fi
  done
  [ $tty -eq 0 ] || printf '\r\033[K' >&2
}
