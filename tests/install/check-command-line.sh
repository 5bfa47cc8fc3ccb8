#!/usr/bin/env bash
# Every program's manners on the command line, as a packaged program must have them:
# --version prints the project's version and exits 0; --help prints the usage and
# exits 0; an unknown option prints the usage on standard error and exits 2, and a
# window program does so without reaching for a display (none is named, and the
# desktop plug-in is asked for: had it tried, it would have said there is none).
#   check-command-line.sh BIN_DIR VERSION
set -uo pipefail
bin=$1 version=$2
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# run PROGRAM ARGS...: status in $status, output in $out and $err; no display named.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
    XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" HOME="$scratch" \
    "$bin/$@" >"$out" 2>"$err" </dev/null
  status=$?
}
scratch=$(mktemp -d)
trap 'rm -f "$out" "$err"; rm -rf "$scratch"' EXIT

for program in tarnwick pellory brisken dravik vpnd; do
  run "$program" --version
  [ "$status" -eq 0 ] || fail "$program --version exited $status"
  [ "$(cat "$out")" = "$program $version" ] || fail "$program --version printed '$(cat "$out")'"

  run "$program" --help
  [ "$status" -eq 0 ] || fail "$program --help exited $status"
  grep -q "Usage" "$out" || fail "$program --help printed no usage"

  # Unknown options, alone and after a window option or a command word that takes them.
  cases=("--no-such-option" "-x")
  case $program in
    tarnwick) cases+=("--screenshot /tmp/x.png --no-such-option" "--system-root") ;;
    pellory) cases+=("--screenshot") ;;
    brisken) cases+=("--system-root /tmp --bogus" "status --bogus") ;;
    dravik) cases+=("-getpassword 1 -nokey 1" "getpassword 1") ;;
    vpnd) cases+=("--status --bogus") ;;
  esac
  for words in "${cases[@]}"; do
    # shellcheck disable=SC2086 # the words are split on purpose
    run "$program" $words
    [ "$status" -eq 2 ] || fail "$program $words exited $status, not 2: $(head -c 300 "$err")"
    grep -q "Usage" "$err" || fail "$program $words printed no usage on standard error"
    [ -s "$out" ] && fail "$program $words printed on standard output: $(head -c 200 "$out")"
    grep -qiE "found no display|connect to display|platform plugin" "$err" && fail "$program $words reached for a display: $(head -c 300 "$err")"
  done
done

# A window program started with no display says so, with the commands that need none,
# and ends with 1 without reaching for a display.
for program in tarnwick pellory brisken; do
  run "$program" --system-root "$scratch/root"
  [ "$program" = pellory ] && run "$program"
  [ "$status" -eq 1 ] || fail "$program without a display exited $status, not 1"
  grep -q "Without a display" "$err" "$out" || fail "$program without a display said: $(head -c 300 "$err")"
  grep -qiE "could not connect to display|platform plugin" "$err" && fail "$program reached for a display: $(head -c 300 "$err")"
done

# vpnd --status: 3 (not running) when no daemon runs, as the init scripts' code says.
run vpnd --status --system-root "$scratch/root"
[ "$status" -eq 3 ] || fail "vpnd --status without a daemon exited $status, not 3"

[ "$failures" -eq 0 ] || exit 1
echo "every program answers --version and --help, and refuses an unknown option with 2"
