#!/usr/bin/env bash
# Runs the real configurator window as an ordinary desktop user with real sudo and
# our password dialog, on the real system root of a private system (see
# private-system.sh), and drives it through the accessibility interface
# (driver.py): the first read is cancelled, a save is tried with a wrong and then
# the right password, and the replacement of the server's settings is declined
# (every installed file must then be unchanged); then the settings are read, saved
# and the server started and stopped, all through the privileged helper.
#
#   run.sh BIN_DIR SOURCE_DIR A11Y_TOOLS_DIR
# Needs root (it creates the user and removes it afterwards); exits 77 (skipped)
# where that or a tool is missing.
set -euo pipefail
bin=$1 src=$2 tools=$3
here=$(cd "$(dirname "$0")" && pwd)

[ "$(id -u)" -eq 0 ] || { echo "needs root"; exit 77; }
for program in sudo useradd userdel chpasswd runuser unshare Xvfb dbus-run-session /usr/bin/python3; do
  command -v "$program" >/dev/null || { echo "missing $program"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 77; }

user="vpne2e$$"
password="Pw-$RANDOM-$RANDOM"
work=$(mktemp -d /tmp/vpnsuite-desktop-user-XXXXXX)

cleanup() {
  pkill -KILL -u "$user" 2>/dev/null || true
  sleep 0.2
  userdel -r "$user" 2>/dev/null || true
  rm -f "/etc/sudoers.d/$user"
  rm -rf "$work"
}
trap cleanup EXIT

useradd -m -s /bin/sh "$user"
printf '%s:%s\n' "$user" "$password" | chpasswd
printf '%s ALL=(ALL) ALL\n' "$user" > "/etc/sudoers.d/$user"
chmod 0440 "/etc/sudoers.d/$user"
home=$(getent passwd "$user" | cut -d: -f6)

# What the user runs, where the user can reach it (the build may live under /root).
# The helper is not among them: Tarnwick uses the installed one, as on a server.
chmod 0755 "$work"
install -d -m 0755 "$work/bin" "$work/tools"
install -m 0755 "$bin/tarnwick" "$work/bin/"
install -m 0644 "$tools/a11y.py" "$here/driver.py" "$work/tools/"
install -m 0755 "$src/tests/support/accessible-session" "$work/tools/"

export bin src work user password home
export DESKTOP_USER_SCREENSHOT=${DESKTOP_USER_SCREENSHOT:-}
unshare --mount --net --pid --fork --mount-proc --propagation private \
  bash "$here/private-system.sh" "$bin" "$work/scratch" bash "$here/round.sh"
