#!/usr/bin/env bash
# check_heartbeat_store.sh FLATC SCHEMA PREFIX APP_NAME: the heartbeat store
# that a run of the program left for the app APP_NAME under the local
# application-data folder of the Wine prefix (WINEPREFIX when set, else
# PREFIX) can be read by flatc against SCHEMA, and records today's date (UTC)
# for a user agent that names the core plugin's library.
set -uo pipefail
flatc=$1 schema=$2 prefix=${WINEPREFIX:-$3} app=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# App key "." + name; the dot is removed from the file name.
shopt -s nullglob
stores=("$prefix"/drive_c/users/*/AppData/Local/firebase-heartbeat/heartbeats-"$app")
[ ${#stores[@]} -eq 1 ] || { echo "FAULT: ${#stores[@]} heartbeat stores for $app under $prefix"; exit 1; }
store=${stores[0]}
echo "== $store"

# flatc names its output after the input: copy to a plain name first.
cp "$store" "$work/store.bin"
if ! "$flatc" --json --strict-json --raw-binary -o "$work" "$schema" -- "$work/store.bin"; then
  echo "FAULT: flatc cannot read the store against $schema"
  exit 1
fi
cat "$work/store.json"

today=$(date -u +%Y-%m-%d)
faults=0
grep -q "\"last_logged_date\": \"$today\"" "$work/store.json" ||
  { echo "FAULT: last_logged_date is not today ($today)"; faults=1; }
grep -q '"user_agent": ".*zurizez-orer-izer/3.15.2' "$work/store.json" ||
  { echo "FAULT: no user agent with the core plugin's library"; faults=1; }
grep -A3 '"dates"' "$work/store.json" | grep -q "\"$today\"" ||
  { echo "FAULT: today's date is not among the heartbeat dates"; faults=1; }
[ $faults -eq 0 ] && echo "heartbeat store: readable, today's heartbeat recorded"
exit $faults
