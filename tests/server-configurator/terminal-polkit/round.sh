#!/usr/bin/env bash
# The round of run.sh, inside the private system, as root: accounts, the suite's
# polkit action, a system bus and polkitd of the namespace's own, the server's
# files as root owns them; then driver.py plays the people at the terminal.
set -euo pipefail

# Accounts of this run only: the administrator in group sudo (Debian's polkit rule
# and sudoers make that group the administrators), the other in no such group.
mount -t tmpfs -o mode=0755 tmpfs /home
admin="vpnadm$$" other="vpnusr$$"
password="Pw-$RANDOM-$RANDOM"
useradd -m -s /bin/sh -G sudo "$admin"
useradd -m -s /bin/sh "$other"
printf '%s:%s\n%s:%s\n' "$admin" "$password" "$other" "$password" | chpasswd
cleanup() { userdel -r "$admin" 2>/dev/null || true; userdel -r "$other" 2>/dev/null || true; }
trap cleanup EXIT

# The suite's action beside the system's own, naming the helper where it is installed.
helper=$(sed -n 's|.*"org.freedesktop.policykit.exec.path">\(.*\)</annotate>.*|\1|p' "$policy")
[ -x "$helper" ] || { echo "the action names $helper, which is not installed"; exit 1; }
actions=$(mktemp -d /run/actions-XXXXXX)
cp -a /usr/share/polkit-1/actions/. "$actions/"
cp "$policy" "$actions/"
mount --bind "$actions" /usr/share/polkit-1/actions

seed="$src/scripts/sandbox-seed"
install -d -m 0755 /etc/vpnd /etc/ppp /var/log/ppp
install -m 0644 "$seed/com.apple.RemoteAccessServers.plist" "$seed/hostconfig" /etc/vpnd/
install -m 0600 "$seed/users.plist" "$seed/chap-secrets" /etc/ppp/
printf '%s' 'installed-secret' | /usr/local/bin/dravik -passwordstdin 1 >/dev/null

mkdir -p /run/dbus
dbus-daemon --system --fork
/usr/lib/polkit-1/polkitd --no-debug >/run/polkitd.log 2>&1 &
until dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q true; do
  kill -0 $! 2>/dev/null || { echo "polkitd ended:"; cat /run/polkitd.log; exit 1; }
  sleep 0.05
done

/usr/bin/python3 "$work/tools/driver.py" "$work/bin/tarnwick" "$admin" "$other" "$password"
