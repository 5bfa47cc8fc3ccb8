#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, run and test.
# Safe to run again: it only calls apt when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libssl-dev openssl libplist-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  python3 procps psmisc xvfb xauth iputils-ping iperf3
  fonts-dejavu-core
  sudo pkexec xdg-utils python3-aiosmtpd
  dbus at-spi2-core python3-pyatspi x11-apps
  network-manager network-manager-l2tp network-manager-strongswan
  # the engines vpnd drives: IKE, L2TP, PPTP, PPP, NAT, namespaces for its tests;
  # charon's OpenSSL plugin brings 3DES and the elliptic-curve groups that older
  # and newer clients ask for
  strongswan-swanctl strongswan-charon libstrongswan-standard-plugins
  # charon's extra plugins (user-space ESP, EAP, XAuth): vpnd loads only what the
  # active services need, whatever else is installed
  libcharon-extra-plugins libcharon-extauth-plugins
  xl2tpd pptpd ppp nftables iproute2
  # a PPTP client for the tests' client namespace
  pptp-linux
  # the Debian packages (scripts/package-debian.sh) and their checks: lintian, the
  # AppArmor profiles' compiler, the units' checker, logrotate's rules
  debhelper fakeroot dpkg-dev lintian apparmor systemd logrotate
  # the man pages, made from the programs' --help, and man's own checks of them
  help2man man-db groff-base
  # the desktop's checks of the menu entries and AppStream descriptions; the SVG
  # renderer that drew the icons' PNG sizes (desktop/icons/make-pngs.sh)
  desktop-file-utils appstream librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian starts the engines' own services once they are installed; vpnd runs the
# engines itself and needs their ports. Those this run installed are stopped and
# disabled again (on machines that run systemd; what was there before stays).
if ((${#missing[@]})) && [ -d /run/systemd/system ]; then
  for pair in xl2tpd:xl2tpd pptpd:pptpd strongswan-charon:strongswan-starter; do
    package=${pair%%:*} unit=${pair#*:}
    if [[ " ${missing[*]} " == *" $package "* ]] && systemctl is-enabled --quiet "$unit" 2>/dev/null; then
      "${sudo_cmd[@]}" systemctl disable --now "$unit"
      echo "vpnd runs the engine of $package itself: disabled $unit.service"
    fi
  done
fi

# The group of the suite's administrators: it may read the configurator ID, the key
# of every exported client configuration. Add an administrator with
# `adduser NAME vpn-suite`.
if ! getent group vpn-suite >/dev/null; then
  "${sudo_cmd[@]}" groupadd --system vpn-suite
  echo "Made the group vpn-suite for the suite's administrators"
fi
