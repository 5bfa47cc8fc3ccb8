#!/usr/bin/env bash
# Installs the build into a staging folder and checks that every program is there and
# that the paths the installed files name (the unit's vpnd, the polkit action's
# helper) are the installed files themselves; an install under another prefix than
# the configured one is refused, changing nothing.
#   check-install.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

DESTDIR="$stage" cmake --install "$build" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
for program in bin/tarnwick bin/pellory bin/brisken bin/dravik sbin/vpnd \
               libexec/vpn-suite/vpn-suite-privileged; do
  [ -x "$stage$prefix/$program" ] || fail "$prefix/$program is not installed"
done
for page in tarnwick pellory brisken; do
  [ -f "$stage$prefix/share/vpn-suite/help/$page.html" ] || fail "no help page for $page"
done
units=$(sed -n 's/^SUITE_SYSTEMD_UNIT_DIR:PATH=//p' "$build/CMakeCache.txt")
for name in vpnd.service vpnd-boot.service; do
  [ -f "$stage$units/$name" ] || fail "the unit $name is not installed in $units"
done
for command in $(sed -n 's/^Exec[A-Za-z]*=\([^ ]*\).*/\1/p' "$stage$units/vpnd.service"); do
  [ -x "$stage$command" ] || fail "the unit runs $command, which the install did not put there"
done
# logrotate's rule tells the installed vpnd to reopen its log.
rule="$stage$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt" | sed 's|^/usr$||')/etc/logrotate.d/vpn-suite"
[ -f "$rule" ] || fail "no logrotate rule at $rule"
reopen=$(sed -n 's/^[[:space:]]*\(\/[^ ]*\) --reopen-log.*/\1/p' "$rule")
[ -x "$stage$reopen" ] || fail "the logrotate rule runs $reopen, which the install did not put there"
action="$stage/usr/share/polkit-1/actions/org.vpnsuite.privileged.policy"
helper=$(sed -n 's/.*exec.path">\([^<]*\)<.*/\1/p' "$action")
[ -x "$stage$helper" ] || fail "the polkit action names $helper, which the install did not put there"

other=$(mktemp -d)
if cmake --install "$build" --prefix "$other/elsewhere" >/dev/null 2>&1; then
  rm -rf "$other"
  fail "an install under another prefix than the configured one went through"
fi
[ -z "$(ls -A "$other")" ] || { rm -rf "$other"; fail "the refused install left files"; }
rm -rf "$other"
echo "installed: every program, help page, the unit and the polkit action agree on $prefix"
