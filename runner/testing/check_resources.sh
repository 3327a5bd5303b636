#!/usr/bin/env bash
# check_resources.sh PROGRAM.exe VERSION TEXT: the resources of the Windows
# program as a resource lister (icoutils' wrestool and icotool) sees them: icon
# group 101 with one 32-bit icon in each of the seven sizes, the version record
# with file and product version VERSION (four numbers, e.g. 1.1.5.33) shown as
# TEXT (e.g. "1.1.5+33"), and the manifest (asInvoker without UI access,
# PerMonitorV2, the Windows 10 supported-OS id). Prints each fault; exits 1
# when there was one.
set -uo pipefail
program=$1 version=$2 text=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

echo "== resources of $program"
wrestool -l "$program" | tee "$work/list"

# Icon group 101 and its icons.
grep -q -- '--type=14 --name=101 ' "$work/list" || fault "no icon group 101"
if wrestool -x --type=14 --name=101 -o "$work/group.ico" "$program" &&
   icotool -l "$work/group.ico" >"$work/icons"; then
  cat "$work/icons"
  for size in 16 24 32 48 64 128 256; do
    count=$(grep -c -- "--width=$size --height=$size --bit-depth=32 " "$work/icons")
    [ "$count" = 1 ] || fault "icon group 101 holds $count 32-bit ${size}x${size} icons, not 1"
  done
  total=$(wc -l <"$work/icons")
  [ "$total" = 7 ] || fault "icon group 101 holds $total icons, not 7"
else
  fault "icon group 101 cannot be extracted"
fi

# Version record: the fixed part (after the signature 0xFEEF04BD, the
# structure version, then file version MS/LS and product version MS/LS) and
# the shown texts.
wrestool -x --raw --type=16 "$program" >"$work/version" || fault "no version record"
words=$(od -A n -t x4 -v "$work/version" | tr -s ' \n' ' ')
fixed=$(echo "$words" | grep -o 'feef04bd [0-9a-f]* [0-9a-f]* [0-9a-f]* [0-9a-f]* [0-9a-f]*')
echo "fixed version info: $fixed"
# a.b.c.d is the two words 0xaaaabbbb 0xccccdddd, for the file and for the
# product (1.1.5.33: 00010001 00050021).
IFS=. read -r major minor patch build <<<"$version"
expected=$(printf '%04x%04x %04x%04x' "$major" "$minor" "$patch" "$build")
[ "$fixed" = "feef04bd 00010000 $expected $expected" ] ||
  fault "file and product version are not $version ($expected)"
strings -el "$work/version" >"$work/texts"
for name in FileVersion ProductVersion; do
  shown=$(grep -A1 -x "$name" "$work/texts" | tail -n 1)
  echo "$name: $shown"
  [ "$shown" = "$text" ] || fault "$name is shown as '$shown', not '$text'"
done

# Manifest.
wrestool -x --raw --type=24 "$program" >"$work/manifest" || fault "no manifest"
cat "$work/manifest"; echo
grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"' "$work/manifest" ||
  fault "manifest does not ask for asInvoker without UI access"
grep -q '>PerMonitorV2</dpiAwareness>' "$work/manifest" || fault "manifest is not PerMonitorV2 aware"
grep -q '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' "$work/manifest" ||
  fault "manifest does not name Windows 10 as supported"

[ $faults -eq 0 ] && echo "resources: all as expected"
[ $faults -eq 0 ]
