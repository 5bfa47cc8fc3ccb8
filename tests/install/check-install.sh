#!/usr/bin/env bash
# Installs the build into a staging folder and checks that every program is there and
# that the paths the installed files name (the unit's vpnd, the polkit action's
# helper) are the installed files themselves; an install under another prefix than
# the configured one is refused, changing nothing. The desktop's files are checked
# with the desktop's own tools: the menu entries (desktop-file-validate), the
# AppStream descriptions (appstreamcli), the man pages (man's warnings, as lintian
# reads them), the icons' sizes, and a bash completion for every program.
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

share="$stage$prefix/share"
for id in org.vpnsuite.Tarnwick org.vpnsuite.Pellory org.vpnsuite.Brisken; do
  entry="$share/applications/$id.desktop"
  [ -f "$entry" ] || fail "no menu entry $id.desktop"
  report=$(desktop-file-validate "$entry" 2>&1) || fail "$id.desktop: $report"
  [ -z "$report" ] || fail "$id.desktop: $report"
  grep -qx "Icon=$id" "$entry" || fail "$id.desktop names another icon"
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$stage$prefix/bin/$program" ] || fail "$id.desktop starts $program, which is not installed"
  info="$share/metainfo/$id.metainfo.xml"
  [ -f "$info" ] || fail "no AppStream description $id.metainfo.xml"
  report=$(appstreamcli validate --no-net --no-color "$info" 2>&1) || fail "$id.metainfo.xml: $report"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$info" ||
    fail "$id.metainfo.xml launches another entry"
  svg="$share/icons/hicolor/scalable/apps/$id.svg"
  [ -f "$svg" ] || fail "no scalable icon $id.svg"
  for size in 16 22 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon for $id"
    # The PNG header's width and height, big-endian at bytes 16 and 20.
    dimensions=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [ "$dimensions" = "${size}x${size}" ] || fail "$png is $dimensions, not ${size}x${size}"
  done
done

for page in man1/tarnwick.1 man1/pellory.1 man1/brisken.1 man1/dravik.1 man8/vpnd.8; do
  file="$share/man/$page"
  [ -f "$file" ] || fail "no man page $page"
  name=$(basename "$page"); name=${name%.*}
  grep -q "^\.TH \"\?${name^^}\"\? " "$file" || fail "$page has no title for $name"
  # As lintian checks them: every warning of man and groff is an error.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

for program in tarnwick pellory brisken dravik vpnd; do
  [ -f "$share/bash-completion/completions/$program" ] || fail "no bash completion for $program"
done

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
echo "installed: every program, help page, menu entry, description, icon, man page and"
echo "completion; the unit and the polkit action agree on $prefix"
