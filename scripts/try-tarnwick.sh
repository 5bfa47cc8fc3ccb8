#!/usr/bin/env bash
# Installs what is needed, builds the suite and starts the server configurator on a
# sandbox system root, so nothing on this machine's real system is touched.
#
# With a display the window opens. Without one (SSH, CI) it starts offscreen, saves
# a screenshot of the window as a PNG, says where, and exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset release >/dev/null
cmake --build --preset release

sandbox=${VPN_SANDBOX:-$PWD/sandbox}
bin=$PWD/build/release/bin
seed=$PWD/scripts/sandbox-seed

# A fresh sandbox each run, laid out as the system paths map the server's files.
rm -rf "$sandbox"
install -d -m 0755 "$sandbox/etc/vpnd" "$sandbox/etc/ppp" "$sandbox/var/log/ppp" "$sandbox/home"
install -m 0644 "$seed/com.apple.RemoteAccessServers.plist" "$sandbox/etc/vpnd/"
install -m 0600 "$seed/users.plist" "$seed/chap-secrets" "$sandbox/etc/ppp/"
install -m 0644 "$seed/hostconfig" "$sandbox/etc/vpnd/hostconfig"
if [ -x "$bin/dravik" ]; then
  printf '%s' 'demo-shared-secret' |
    VPN_SYSTEM_ROOT="$sandbox" "$bin/dravik" -passwordstdin 1 >/dev/null
fi

export VPN_SYSTEM_ROOT="$sandbox"
export VPN_PRIVILEGES=sandbox
export VPN_DEFAULTS_DIR="$sandbox/defaults"
# The configurator's working folder (and whatever else Qt writes there) lies
# inside the sandbox too.
export XDG_CONFIG_HOME="$sandbox/home/config" XDG_DATA_HOME="$sandbox/home/data"
export XDG_CACHE_HOME="$sandbox/home/cache" XDG_RUNTIME_DIR="$sandbox/run"
install -d -m 0700 "$XDG_RUNTIME_DIR"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting Tarnwick on the sandbox in $sandbox (quit from its tray menu)."
  exec "$bin/tarnwick"
fi

shot="$sandbox/tarnwick.png"
echo "No display: starting Tarnwick offscreen on the sandbox in $sandbox."
QT_QPA_PLATFORM=offscreen "$bin/tarnwick" --screenshot "$shot" 2> >(grep -v -e propagateSizeHints -e 'does not support raise' -e XDG_RUNTIME_DIR -e systemTrayWindowChanged >&2)
