#!/usr/bin/env bash
# Tarnwick's command line against a real polkitd, on a pseudo-terminal with no
# desktop agent, as an administrator reaching the server over SSH would use it:
# the right password is asked once, a wrong one is said as such after at most three
# prompts, and an account outside the administrators is told that it may not
# administer. Everything runs in namespaces of its own (private-system.sh of the
# desktop round, plus a private system bus and polkitd): the machine's own bus,
# polkit, accounts and files are never touched.
#
#   run.sh BIN_DIR SOURCE_DIR POLICY_FILE
# Needs root; exits 77 (skipped) where that or a tool is missing.
set -euo pipefail
bin=$1 src=$2 policy=$3
here=$(cd "$(dirname "$0")" && pwd)

[ "$(id -u)" -eq 0 ] || { echo "needs root"; exit 77; }
for program in unshare setpriv useradd chpasswd sudo pkexec pkcheck pkttyagent dbus-daemon \
  dbus-send /usr/lib/polkit-1/polkitd /usr/bin/python3; do
  command -v "$program" >/dev/null || { echo "missing $program"; exit 77; }
done
[ -f "$policy" ] || { echo "no polkit action at $policy"; exit 1; }

work=$(mktemp -d /tmp/vpnsuite-terminal-polkit-XXXXXX)
trap 'rm -rf "$work"' EXIT
# What the accounts run, where they can reach it (the build may live under /root).
chmod 0755 "$work"
install -d -m 0755 "$work/bin" "$work/tools"
install -m 0755 "$bin/tarnwick" "$work/bin/"
install -m 0644 "$here/driver.py" "$work/tools/"

export bin src work policy
unshare --mount --net --pid --fork --mount-proc --propagation private \
  bash "$src/tests/server-configurator/desktop-user/private-system.sh" "$bin" "$work/scratch" \
  bash "$here/round.sh"
