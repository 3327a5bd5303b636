#!/usr/bin/env bash
# real_package_test.sh BUILD_DIR: the real-engine build (preset windows-real)
# in BUILD_DIR, with made-up inputs generated into BUILD_DIR/inputs: import
# libraries made by dlltool from .def files, DLLs and data files that are
# small files of known content, an assets folder with nested, binary, hidden
# and linked files. It checks that
#   - the build has no stand-in and no test target, and Corvane.exe imports
#     from the three DLLs through the given import libraries;
#   - the package folder holds exactly Corvane.exe and the given files, byte
#     for byte, laid out as the program expects, and nothing else, also after
#     the inputs change and over files left in the folder before;
#   - cpack's archive, named after the project's version, holds the same;
#   - configure fails with one message per missing, unreadable or misnamed
#     input, naming its variable.
# The program is not run (a made-up engine cannot run). The builds take their
# number of jobs from scripts/lib/jobs.sh; the logs stay in BUILD_DIR. Prints
# each fault; exits 1 when there was one.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/jobs.sh"
mkdir -p "$1"
build=$(cd "$1" && pwd)
faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

# run LOG COMMAND...: runs COMMAND with its output in LOG; on failure shows
# the end of the log.
run() {
  local log=$1; shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "(full log: $log)"
    return 1
  fi
}

# --- Made-up inputs --------------------------------------------------------
in=$build/inputs
rm -rf "$in"
mkdir -p "$in/engine" "$in/plugins" "$in/app/assets/fonts/sub" "$in/app/assets/shaders" "$in/outside"

# Import libraries for the DLL names the program imports from; the engine's
# exports are those of the stand-in engine, which are what the program calls.
import_library() {  # import_library DLL_PATH DEF_PATH
  x86_64-w64-mingw32-dlltool -d "$2" -l "$1.lib" -D "$(basename "$1")"
}
cp "$root/stand_in_engine/flutter_windows.def" "$in/engine/flutter_windows.def"
printf 'LIBRARY share_plus_plugin.dll\nEXPORTS\n  SharePlusWindowsPluginCApiRegisterWithRegistrar\n' \
  >"$in/plugins/share_plus_plugin.def"
printf 'LIBRARY url_launcher_windows_plugin.dll\nEXPORTS\n  UrlLauncherWindowsRegisterWithRegistrar\n' \
  >"$in/plugins/url_launcher_windows_plugin.def"
import_library "$in/engine/flutter_windows.dll" "$in/engine/flutter_windows.def"
import_library "$in/plugins/share_plus_plugin.dll" "$in/plugins/share_plus_plugin.def"
import_library "$in/plugins/url_launcher_windows_plugin.dll" "$in/plugins/url_launcher_windows_plugin.def"

echo "made-up engine DLL" >"$in/engine/flutter_windows.dll"
echo "made-up sharing plugin DLL" >"$in/plugins/share_plus_plugin.dll"
echo "made-up URL launcher plugin DLL" >"$in/plugins/url_launcher_windows_plugin.dll"
# Named otherwise than in the package, which names them as the program does.
echo "made-up compiled application" >"$in/app/libapp-release.so"
echo "made-up ICU data" >"$in/app/icudtl-made-up.dat"
echo '{"project_info": {"project_id": "made-up"}}' >"$in/app/virore-services-desktop.json"
echo '{"assets": ["fonts/Made Up.otf"]}' >"$in/app/assets/AssetManifest.json"
printf '%b' "$(printf '\\x%02x' $(seq 0 255))" >"$in/app/assets/fonts/Made Up.otf"
echo "nested" >"$in/app/assets/fonts/sub/deep.bin"
echo "shader" >"$in/app/assets/shaders/ink_sparkle.frag"
echo "hidden" >"$in/app/assets/.hidden"
echo "reached through a link" >"$in/outside/linked.txt"
ln -s "$in/outside/linked.txt" "$in/app/assets/linked.txt"

inputs=(
  -DCORVANE_ENGINE_IMPORT_LIBRARY="$in/engine/flutter_windows.dll.lib"
  -DCORVANE_ENGINE_DLL="$in/engine/flutter_windows.dll"
  -DCORVANE_APP_LIBRARY="$in/app/libapp-release.so"
  -DCORVANE_ICU_DATA="$in/app/icudtl-made-up.dat"
  -DCORVANE_FLUTTER_ASSETS="$in/app/assets"
  -DCORVANE_SHARE_PLUS_PLUGIN_DLL="$in/plugins/share_plus_plugin.dll"
  -DCORVANE_SHARE_PLUS_PLUGIN_IMPORT_LIBRARY="$in/plugins/share_plus_plugin.dll.lib"
  -DCORVANE_URL_LAUNCHER_PLUGIN_DLL="$in/plugins/url_launcher_windows_plugin.dll"
  -DCORVANE_URL_LAUNCHER_PLUGIN_IMPORT_LIBRARY="$in/plugins/url_launcher_windows_plugin.dll.lib"
  -DCORVANE_APP_CONFIGURATION="$in/app/virore-services-desktop.json"
)

# set_expected: `expected` gets one "package path<TAB>input" line per file
# that the package must ship for the current inputs (config: the
# configuration file, or empty). expect_package: the package folder holds
# Corvane.exe and exactly those files, copies of their inputs, and no other
# folder than theirs.
set_expected() {
  expected=$(
    printf '%s\t%s\n' flutter_windows.dll "$in/engine/flutter_windows.dll"
    printf '%s\t%s\n' share_plus_plugin.dll "$in/plugins/share_plus_plugin.dll"
    printf '%s\t%s\n' url_launcher_windows_plugin.dll "$in/plugins/url_launcher_windows_plugin.dll"
    [ -n "$config" ] && printf '%s\t%s\n' "$(basename "$config")" "$config"
    printf '%s\t%s\n' data/app.so "$in/app/libapp-release.so"
    printf '%s\t%s\n' data/icudtl.dat "$in/app/icudtl-made-up.dat"
    (cd "$in/app/assets" && find -L . -type f | sed 's|^\./||') | while read -r f; do
      printf '%s\t%s\n' "data/flutter_assets/$f" "$in/app/assets/$f"
    done | sort)
}
expect_package() {
  local package=$build/package
  local want have
  want=$( (echo Corvane.exe; cut -f1 <<<"$expected") | sort)
  have=$(cd "$package" && find . ! -type d | sed 's|^\./||' | sort)
  [ "$have" = "$want" ] || fault "package files differ from the inputs (< package, > inputs):
$(diff <(echo "$have") <(echo "$want"))"
  want=$( (echo data/flutter_assets; cut -f1 <<<"$expected") | while read -r path; do
      while [ "$path" != "${path%/*}" ]; do path=${path%/*}; echo "$path"; done
    done | sort -u)
  have=$(cd "$package" && find . -mindepth 1 -type d | sed 's|^\./||' | sort)
  [ "$have" = "$want" ] || fault "package folders differ (< package, > expected):
$(diff <(echo "$have") <(echo "$want"))"
  while IFS=$'\t' read -r path source; do
    [ -f "$package/$path" ] && ! cmp -s "$package/$path" "$source" &&
      fault "package/$path is not a copy of $source"
  done <<<"$expected"
}

# --- Configure and build ----------------------------------------------------
# Left-overs of an earlier package (a demo one): the build must remove them.
mkdir -p "$build/package/data/flutter_assets" "$build/package/stale folder"
echo stale >"$build/package/data/flutter_assets/session.txt"
echo stale >"$build/package/virore-services.json"
echo stale >"$build/package/stale folder/file"

echo "== configure (log: $build/configure.log)"
run "$build/configure.log" cmake --preset windows-real -B "$build" "${inputs[@]}" ||
  { fault "configure failed"; exit 1; }
echo "== build Corvane and corvane_package (log: $build/build.log)"
run "$build/build.log" cmake --build "$build" -j "$jobs" --target Corvane corvane_package ||
  { fault "build failed"; exit 1; }

# No stand-in and no test among the build's targets, nor among those built.
stand_in_or_test='^(flutter_windows|stand_in_engine|share_plus_plugin|url_launcher_windows_plugin|corvane-session|job_host|gtest.*|gmock.*|.*_test)$'
targets=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
for t in Corvane corvane_package package; do
  grep -qx "$t" <<<"$targets" || fault "no target $t"
done
unwanted=$(grep -E "$stand_in_or_test" <<<"$targets")
[ -z "$unwanted" ] || fault "the real-engine build has stand-in or test targets: $unwanted"
built=$(sed -n 's/.*Built target //p' "$build/build.log" | sort -u)
unwanted=$(grep -E "$stand_in_or_test" <<<"$built")
[ -z "$unwanted" ] || fault "the build built stand-in or test targets: $unwanted"

# Corvane.exe links the given import libraries: it imports from their DLLs.
imports=$(x86_64-w64-mingw32-objdump -p "$build/package/Corvane.exe")
for dll in flutter_windows.dll share_plus_plugin.dll url_launcher_windows_plugin.dll; do
  grep -q "DLL Name: $dll" <<<"$imports" || fault "Corvane.exe does not import from $dll"
done
for symbol in SharePlusWindowsPluginCApiRegisterWithRegistrar UrlLauncherWindowsRegisterWithRegistrar \
              FlutterDesktopViewControllerCreate; do
  grep -q " $symbol$" <<<"$imports" || fault "Corvane.exe does not import $symbol"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
IFS=. read -r major minor patch tweak <<<"$version"
text="$major.$minor.$patch+$tweak"
run "$build/resources.log" bash "$root/runner/testing/check_resources.sh" \
  "$build/package/Corvane.exe" "$version" "$text" || fault "Corvane.exe's resources"

echo "== package folder"
config=$in/app/virore-services-desktop.json
set_expected
expect_package

# --- The archive --------------------------------------------------------------
echo "== cpack (log: $build/cpack.log)"
archive=$build/Corvane-$text-windows-x64.zip
rm -f "$archive"
if run "$build/cpack.log" bash -c "cd '$build' && cpack"; then
  if [ ! -f "$archive" ]; then
    fault "no archive $(basename "$archive"); the build folder holds: $(ls "$build"/*.zip 2>/dev/null)"
  else
    top=$(basename "$archive" .zip)
    have=$(unzip -Z1 "$archive" | grep -v '/$' | sort)
    want=$( (echo Corvane.exe; cut -f1 <<<"$expected") | sed "s|^|$top/|" | sort)
    [ "$have" = "$want" ] || fault "archive entries differ from the package (< archive, > package):
$(diff <(echo "$have") <(echo "$want"))"
    while read -r path; do
      unzip -p "$archive" "$top/$path" | cmp -s - "$build/package/$path" ||
        fault "$top/$path in the archive differs from package/$path"
    done < <(echo Corvane.exe; cut -f1 <<<"$expected")
    echo "$(basename "$archive"): $(unzip -Z1 "$archive" | grep -vc '/$') files"
  fi
else
  fault "cpack failed"
fi

# --- Changed inputs -----------------------------------------------------------
echo "== changed inputs: one asset gone, one changed, no configuration file"
rm "$in/app/assets/shaders/ink_sparkle.frag"
echo "changed" >"$in/app/assets/fonts/sub/deep.bin"
config=
if run "$build/configure-changed.log" cmake --preset windows-real -B "$build" "${inputs[@]}" \
       -DCORVANE_APP_CONFIGURATION= &&
   run "$build/build-changed.log" cmake --build "$build" -j "$jobs" --target corvane_package; then
  set_expected
  expect_package
else
  fault "the build with changed inputs failed"
fi

# --- Bad inputs ----------------------------------------------------------------
# configure_fails NAME EXPECTED-MESSAGES -D...: configure in a folder of its
# own must fail with exactly these messages (one line each, "VARIABLE: ...").
bad=$build/bad-inputs
configure_fails() {
  local name=$1 want=$2; shift 2
  local log=$bad/$name.log
  if "${as_user[@]}" cmake --preset windows-real -B "$bad/$build_folder" "$@" >"$log" 2>&1; then
    fault "$name: configure succeeded"
    return
  fi
  local have
  # Each error's text, which CMake wraps onto indented lines, as one line.
  have=$(awk '/^CMake Error/ { text = ""; inside = 1; next }
              inside && /^  / { sub(/^  /, ""); text = text (text == "" ? "" : " ") $0; next }
              inside { if (text ~ /^CORVANE_/) print text; inside = 0 }' "$log")
  [ "$have" = "$want" ] || fault "$name: configure's messages (<) differ from the expected (>):
$(diff <(echo "$have") <(echo "$want"))
(log: $log)"
}
rm -rf "$bad"
mkdir -p "$bad"
as_user=()
build_folder=build
echo "== configure with bad inputs (logs: $bad)"
unset_all=()
for arg in "${inputs[@]}"; do unset_all+=("${arg%%=*}="); done
configure_fails only-the-switch "$(printf '%s: not set; a real-engine build needs it\n' \
    CORVANE_ENGINE_DLL CORVANE_APP_LIBRARY CORVANE_ICU_DATA CORVANE_FLUTTER_ASSETS \
    CORVANE_SHARE_PLUS_PLUGIN_DLL CORVANE_SHARE_PLUS_PLUGIN_IMPORT_LIBRARY \
    CORVANE_URL_LAUNCHER_PLUGIN_DLL CORVANE_URL_LAUNCHER_PLUGIN_IMPORT_LIBRARY)" \
  "${unset_all[@]}" -DCORVANE_ENGINE_IMPORT_LIBRARY="$in/engine/flutter_windows.dll.lib"

cp "$in/plugins/share_plus_plugin.dll" "$bad/share_plus.dll"
ln -sf "$bad/no-such-target" "$bad/dangling.lib"
echo '{}' >"$bad/config.json"
configure_fails wrong-kinds-and-names "$(cat <<EOF
CORVANE_ENGINE_DLL: $bad/missing/flutter_windows.dll does not exist
CORVANE_ICU_DATA: $in/app is a folder, not a file
CORVANE_FLUTTER_ASSETS: $in/app/libapp-release.so is not a folder
CORVANE_SHARE_PLUS_PLUGIN_DLL: $bad/share_plus.dll is called share_plus.dll, but the program loads it as share_plus_plugin.dll
CORVANE_URL_LAUNCHER_PLUGIN_IMPORT_LIBRARY: $bad/dangling.lib is a link to a missing or unreadable file
CORVANE_APP_CONFIGURATION: $bad/config.json is called config.json, but the program loads it as virore-services-desktop.json or virore-services.json
EOF
)" "${inputs[@]}" \
  -DCORVANE_ENGINE_DLL="$bad/missing/flutter_windows.dll" -DCORVANE_ICU_DATA="$in/app" \
  -DCORVANE_FLUTTER_ASSETS="$in/app/libapp-release.so" \
  -DCORVANE_SHARE_PLUS_PLUGIN_DLL="$bad/share_plus.dll" \
  -DCORVANE_URL_LAUNCHER_PLUGIN_IMPORT_LIBRARY="$bad/dangling.lib" \
  -DCORVANE_APP_CONFIGURATION="$bad/config.json"

configure_fails input-without-the-switch \
  "CORVANE_APP_LIBRARY: set, but only a real-engine build uses it, and CORVANE_ENGINE_IMPORT_LIBRARY, which chooses that build, is empty" \
  "${unset_all[@]}" -DCORVANE_APP_LIBRARY="$in/app/libapp-release.so"

configure_fails tests-on \
  "CORVANE_BUILD_TESTS: the tests run on the stand-in engine; configure a real-engine build with -DCORVANE_BUILD_TESTS=OFF (preset windows-real)" \
  "${inputs[@]}" -DCORVANE_BUILD_TESTS=ON

# Unreadable inputs: root reads everything, so as root this configure runs as
# the unprivileged user "nobody", in a build folder of its own.
mkdir -p "$bad/unreadable-assets" "$bad/as-user"
echo "made-up ICU data" >"$bad/unreadable.dat"
chmod 000 "$bad/unreadable.dat" "$bad/unreadable-assets"
build_folder=as-user
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown nobody:nogroup "$bad/as-user"
fi
if "${as_user[@]}" test -r "$root/CMakeLists.txt" -a -r "$in/engine/flutter_windows.dll.lib"; then
  configure_fails unreadable "$(cat <<EOF
CORVANE_ICU_DATA: $bad/unreadable.dat cannot be read
CORVANE_FLUTTER_ASSETS: $bad/unreadable-assets cannot be read
EOF
)" "${inputs[@]}" -DCORVANE_ICU_DATA="$bad/unreadable.dat" \
    -DCORVANE_FLUTTER_ASSETS="$bad/unreadable-assets"
else
  echo "SKIPPED: unreadable inputs (${as_user[*]:-this user} cannot read the source tree or the inputs)"
fi
chmod 755 "$bad/unreadable-assets"

if [ $faults -eq 0 ]; then
  echo "real-engine package: all as expected"
else
  echo "real-engine package: $faults fault(s)"
fi
[ $faults -eq 0 ]
