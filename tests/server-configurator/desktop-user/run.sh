#!/usr/bin/env bash
# Runs the real configurator window as an ordinary desktop user with real sudo and
# our password dialog, on a sandbox system root that belongs to root, and drives it
# through the accessibility interface (driver.py): the first read is cancelled, a
# save is tried with a wrong and then the right password, and the replacement of
# the server's settings is declined. Every installed file must be unchanged.
#
#   run.sh BIN_DIR SOURCE_DIR A11Y_TOOLS_DIR
# Needs root (it creates the user and removes it afterwards); exits 77 (skipped)
# where that or a tool is missing.
set -euo pipefail
bin=$1 src=$2 tools=$3

[ "$(id -u)" -eq 0 ] || { echo "needs root"; exit 77; }
for program in sudo useradd userdel chpasswd runuser Xvfb dbus-run-session /usr/bin/python3; do
  command -v "$program" >/dev/null || { echo "missing $program"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 77; }

user="vpne2e$$"
password="Pw-$RANDOM-$RANDOM"
work=$(mktemp -d /tmp/vpnsuite-desktop-user-XXXXXX)
root="$work/root"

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

# The server, as root owns it on a real machine.
chmod 0755 "$work"
seed="$src/scripts/sandbox-seed"
install -d -m 0755 "$root/etc/vpnd" "$root/etc/ppp" "$root/var/log/ppp"
install -m 0644 "$seed/com.apple.RemoteAccessServers.plist" "$seed/hostconfig" "$root/etc/vpnd/"
install -m 0600 "$seed/users.plist" "$seed/chap-secrets" "$root/etc/ppp/"
printf '%s' 'installed-secret' | VPN_SYSTEM_ROOT="$root" "$bin/dravik" -passwordstdin 1 >/dev/null
fingerprint() { (cd "$root" && find . -printf '%p %m %u %s\n' | sort && find . -type f -exec sha256sum {} + | sort); }
before=$(fingerprint)

# What the user runs, where the user can reach it (the build may live under /root).
install -d -m 0755 "$work/bin" "$work/tools"
for program in tarnwick dravik security vpnd-simulator; do
  install -m 0755 "$bin/$program" "$work/bin/"
done
install -m 0644 "$tools/a11y.py" "$src/tests/server-configurator/desktop-user/driver.py" "$work/tools/"
install -m 0755 "$tools/a11y-session" "$work/tools/"

shot=${DESKTOP_USER_SCREENSHOT:-}
status=0
runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" USER="$user" LOGNAME="$user" \
  XDG_CONFIG_HOME="$home/.config" VPN_SYSTEM_ROOT="$root" VPN_DEFAULTS_DIR="$home/defaults" \
  E2E_PASSWORD="$password" E2E_SCREENSHOT="${shot:+$home/shot.xwd}" \
  ASAN_OPTIONS=detect_leaks=0 \
  "$work/tools/a11y-session" /usr/bin/python3 "$work/tools/driver.py" "$work/bin/tarnwick" \
  || status=$?
if [ -n "$shot" ] && [ -f "$home/shot.xwd" ]; then
  cp "$home/shot.xwd" "$shot"
fi
[ "$status" -eq 0 ] || { echo "the window round failed ($status)"; exit 1; }

after=$(fingerprint)
if [ "$before" != "$after" ]; then
  echo "the server's files changed:"
  diff <(echo "$before") <(echo "$after") || true
  exit 1
fi
echo "every installed file is unchanged"
