#!/usr/bin/env bash
# The round of run.sh, inside the private system, as root: seeds the server as root
# owns it on a machine, runs the window as the desktop user, and checks the files.
set -euo pipefail

seed="$src/scripts/sandbox-seed"
install -d -m 0755 /etc/vpnd /etc/ppp /var/log/ppp
install -m 0644 "$seed/com.apple.RemoteAccessServers.plist" "$seed/hostconfig" /etc/vpnd/
install -m 0600 "$seed/users.plist" "$seed/chap-secrets" /etc/ppp/
printf '%s' 'installed-secret' | /usr/local/bin/dravik -passwordstdin 1 >/dev/null
fingerprint() {
  (cd / && find etc/vpnd etc/ppp/users.plist etc/ppp/chap-secrets -printf '%p %m %u %s\n' | sort &&
    find etc/vpnd etc/ppp/users.plist etc/ppp/chap-secrets -type f -exec sha256sum {} + | sort)
}
before=$(fingerprint)

shot=${DESKTOP_USER_SCREENSHOT:-}
runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" USER="$user" LOGNAME="$user" \
  XDG_CONFIG_HOME="$home/.config" VPN_DEFAULTS_DIR="$home/defaults" \
  E2E_PASSWORD="$password" E2E_SCREENSHOT="${shot:+$home/shot.xwd}" \
  ASAN_OPTIONS=detect_leaks=0 \
  "$work/tools/accessible-session" /usr/bin/python3 "$work/tools/driver.py" "$work/bin/tarnwick" &
round=$!

# The driver stops after the declined replacement until the files are checked.
while [ ! -e "$home/declined" ] && kill -0 "$round" 2>/dev/null; do sleep 0.1; done
if [ -e "$home/declined" ]; then
  if [ "$before" != "$(fingerprint)" ]; then
    echo "the declined save changed the server's files:"
    diff <(echo "$before") <(fingerprint) || true
    kill "$round" 2>/dev/null || true
    exit 1
  fi
  echo "the declined save left every installed file unchanged"
  : > "$home/go-on"
fi
status=0
wait "$round" || status=$?
if [ -n "$shot" ] && [ -f "$home/shot.xwd" ]; then
  cp "$home/shot.xwd" "$shot"
fi
[ "$status" -eq 0 ] || { echo "the window round failed ($status)"; exit 1; }

# The save installed the files as root's, secrets for root alone; nothing of them
# was staged in the user's folders; the server stopped again.
for expected in "etc/ppp/chap-secrets 600 root root" "etc/ppp/users.plist 600 root root" \
  "etc/vpnd/com.apple.RemoteAccessServers.plist 644 root root"; do
  got=$(cd / && stat -c '%n %a %U %G' "${expected%% *}")
  [ "$got" = "$expected" ] || { echo "installed: $got, expected: $expected"; exit 1; }
done
grep -q '"marek"' /etc/ppp/chap-secrets || { echo "the accounts were not installed"; exit 1; }
[ "$(/usr/local/bin/dravik -getpassword 1)" = installed-secret ] || { echo "the secret changed"; exit 1; }
if find "$home" -name chap-secrets -o -name users.plist -o -name 'copy_file_perm.sh' | grep -q .; then
  echo "copies of the server's files were left in the user's folders"; exit 1
fi
if pgrep -x vpnd >/dev/null; then echo "vpnd still runs"; exit 1; fi
echo "the round saved, started and stopped the server through the helper"
