#!/usr/bin/env bash
# Builds the libFuzzer targets of every reader that untrusted bytes reach (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer) with the "fuzz" preset and runs
# each one for a bounded time, then prints how many inputs each ran and the coverage
# it reached. Exits non-zero when a target found a crash, a leak or a broken invariant.
#
#   scripts/fuzz.sh [seconds-per-target]      (default 60)
#
# New corpus entries stay in build/fuzz/corpus/<target>, so later runs start from
# where this one stopped; crashing inputs land in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build=build/fuzz
fixtures="${SUITE_FIXTURES:-$(pwd)/../shared/fixtures}"
targets=(fuzz_client_text fuzz_property_list fuzz_keyed_unarchiver fuzz_hex_text
  fuzz_keychain_file fuzz_security_output fuzz_account_files fuzz_server_settings
  fuzz_client_commands)

cmake --preset fuzz >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}" dravik

# Seeds for the client text: the platform's archives, encrypted with the ID the
# target decrypts with and written as marked hex text, so mutations reach the unarchiver.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/fuzz_client_text"
key_hex="$(printf '%s' 'Qm7TzR2xLp9WbN4kHs6D' | od -An -tx1 | tr -d ' \n')"
key_hex="$key_hex$(printf '0%.0s' $(seq 1 $((64 - ${#key_hex}))))"
for archive in "$fixtures"/keyed-archives/*.bplist; do
  hex="$(openssl enc -aes-256-cbc -K "$key_hex" -iv 00000000000000000000000000000000 -in "$archive" |
    od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F')"
  printf '+%s-' "$hex" >"$seeds/fuzz_client_text/$(basename "$archive" .bplist).txt"
done

# Seeds for the other readers: a keychain the keychain tool wrote, the reader's
# output line, client commands and replies, marked hex text.
for target in fuzz_keychain_file fuzz_security_output fuzz_client_commands fuzz_hex_text; do
  mkdir -p "$seeds/$target"
done
printf '%s' 'seed secret' |
  "$build/bin/dravik" -passwordstdin 1 -path "$seeds/fuzz_keychain_file/System.keychain" >/dev/null
printf 'password: "seed secret"\n' >"$seeds/fuzz_security_output/plain.txt"
printf 'password: 0x00FF7365  "\\000\\377se"\n' >"$seeds/fuzz_security_output/hex.txt"
printf 'connect\nl2tp\nalice\npw-alice\n' >"$seeds/fuzz_client_commands/connect.req"
printf 'disconnect\n\n192.168.1.150\n\n' >"$seeds/fuzz_client_commands/disconnect.req"
printf '+00FF10A0-' >"$seeds/fuzz_hex_text/short.txt"

declare -A seed_dirs=(
  [fuzz_client_text]="$seeds/fuzz_client_text"
  [fuzz_property_list]="$fixtures/keyed-archives $fixtures/vpnd"
  [fuzz_keyed_unarchiver]="$fixtures/keyed-archives"
  [fuzz_hex_text]="$seeds/fuzz_hex_text $seeds/fuzz_client_text"
  [fuzz_keychain_file]="$seeds/fuzz_keychain_file"
  [fuzz_security_output]="$seeds/fuzz_security_output"
  [fuzz_account_files]="$fixtures/vpnd"
  [fuzz_server_settings]="$fixtures/vpnd"
  [fuzz_client_commands]="$seeds/fuzz_client_commands"
)

mkdir -p "$build/artifacts" "$build/logs"
status=0
summary=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus"
  echo "== $target: ${seconds}s"
  # shellcheck disable=SC2086  # the seed folders are a list
  if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -max_len=16384 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$corpus" ${seed_dirs[$target]} >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log)"
    status=1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  coverage="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)"
  summary+=("$(printf '%-24s %12s executions  %-22s %s' "$target" "${runs:-?}" "${coverage:-cov: ?}" "$result")")
done

echo
echo "Fuzzing summary (AddressSanitizer and UndefinedBehaviorSanitizer, ${seconds}s per target):"
printf '  %s\n' "${summary[@]}"
exit "$status"
