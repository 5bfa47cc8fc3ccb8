#!/usr/bin/env bash
# The Debian packages, as an administrator gets them: builds them (scripts/package-
# debian.sh, which fails on any lintian error) unless dist/ holds packages of the
# current sources, then checks
#  - that they hold every program, the units, the polkit action, the logrotate rule,
#    the AppArmor additions, the help pages, man pages, desktop entries, icons and
#    metainfo, and that each path named inside those files is a file of the packages;
#  - that apparmor_parser compiles strongSwan's charon and swanctl profiles with our
#    additions included (without loading them);
#  - that they install, configure and purge on this Debian machine's own root, seen
#    through a throw-away overlay in a private mount namespace: the group, the
#    disabled engine services, the AppArmor lines, the programs run; the purge takes
#    our lines out again. The machine itself is never changed.
#   check-packages.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
dist=$source_dir/dist
fail() { echo "FAILED: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: needs root"; exit 77; }

bash "$source_dir/scripts/package-debian.sh" --if-changed
server=$(ls "$dist"/vpn-suite-server_*.deb)
client=$(ls "$dist"/vpn-suite-client_*.deb)
ls "$dist"/vpn-suite-server-dbgsym_*.deb "$dist"/vpn-suite-client-dbgsym_*.deb >/dev/null ||
  fail "no debug symbol packages"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root"
for deb in "$server" "$client"; do dpkg-deb -x "$deb" "$work/root"; done
root=$work/root
has() { [ -e "$root$1" ] || fail "the packages hold no $1"; }

# Every program and file an administrator expects.
for path in /usr/bin/tarnwick /usr/bin/brisken /usr/bin/dravik /usr/bin/pellory /usr/sbin/vpnd \
            /usr/libexec/vpn-suite/vpn-suite-privileged \
            /lib/systemd/system/vpnd.service /lib/systemd/system/vpnd-boot.service \
            /usr/share/polkit-1/actions/org.vpnsuite.privileged.policy \
            /etc/logrotate.d/vpn-suite \
            /etc/apparmor.d/abstractions/vpn-suite-charon \
            /etc/apparmor.d/abstractions/vpn-suite-swanctl \
            /usr/share/doc/vpn-suite-server/copyright /usr/share/doc/vpn-suite-client/copyright \
            /usr/share/vpn-suite/help/tarnwick.html /usr/share/vpn-suite/help/pellory.html \
            /usr/share/vpn-suite/help/brisken.html; do
  has "$path"
done
for program in tarnwick brisken dravik pellory; do
  ls "$root"/usr/share/man/man1/"$program".1* >/dev/null 2>&1 || fail "no man page for $program"
done
ls "$root"/usr/share/man/man8/vpnd.8* >/dev/null 2>&1 || fail "no man page for vpnd"
for program in tarnwick pellory brisken; do
  id=org.vpnsuite.${program^}
  entry=$root/usr/share/applications/$id.desktop
  [ -f "$entry" ] || fail "no desktop entry $id.desktop for $program"
  exec_path=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" | head -1)
  case "$exec_path" in
    /*) has "$exec_path" ;;
    *) has "/usr/bin/$exec_path" ;;
  esac
  icon=$(sed -n 's/^Icon=//p' "$entry" | head -1)
  ls "$root"/usr/share/icons/hicolor/scalable/apps/"$icon".svg >/dev/null 2>&1 ||
    fail "the desktop entry of $program names the icon $icon, which the packages lack"
  [ -f "$root/usr/share/metainfo/$id.metainfo.xml" ] || fail "no metainfo $id.metainfo.xml for $program"
done

# The paths the installed files name are the packages' own files.
for command in $(sed -n 's/^Exec[A-Za-z]*=-\{0,1\}\([^ ]*\).*/\1/p' "$root/lib/systemd/system/vpnd.service"); do
  has "$command"
done
has "$(sed -n 's/.*exec.path">\([^<]*\)<.*/\1/p' "$root/usr/share/polkit-1/actions/org.vpnsuite.privileged.policy")"
has "$(sed -n 's/^[[:space:]]*\(\/[^ ]*\) --reopen-log.*/\1/p' "$root/etc/logrotate.d/vpn-suite")"
logrotate --debug "$root/etc/logrotate.d/vpn-suite" >/dev/null 2>&1 ||
  fail "logrotate does not accept the rule"
systemd-analyze verify --man=no "$root/lib/systemd/system/vpnd-boot.service" 2>&1 |
  grep -v 'is not executable\|Failed to prepare\|No such file' && fail "systemd-analyze verify complains"
# Stripped programs, their symbols in the dbgsym packages.
file "$root/usr/sbin/vpnd" | grep -q 'stripped' && ! file "$root/usr/sbin/vpnd" | grep -q 'not stripped' ||
  fail "vpnd is not stripped"

# AppArmor: strongSwan's profiles compile with our additions included.
cp -r /etc/apparmor.d "$work/apparmor.d"
cp "$root"/etc/apparmor.d/abstractions/vpn-suite-* "$work/apparmor.d/abstractions/"
echo "#include <abstractions/vpn-suite-charon>" >> "$work/apparmor.d/local/usr.lib.ipsec.charon"
echo "#include <abstractions/vpn-suite-swanctl>" >> "$work/apparmor.d/local/usr.sbin.swanctl"
for profile in usr.lib.ipsec.charon usr.sbin.swanctl; do
  apparmor_parser --skip-kernel-load --skip-cache --base "$work/apparmor.d" \
    --Include "$work/apparmor.d" "$work/apparmor.d/$profile" 2>"$work/parser.err" ||
    { cat "$work/parser.err"; fail "apparmor_parser does not compile $profile with our additions"; }
  apparmor_parser --preprocess --base "$work/apparmor.d" --Include "$work/apparmor.d" \
    "$work/apparmor.d/$profile" 2>/dev/null | grep -q '/run/vpnd/' ||
    fail "$profile does not take our additions in"
done

# Installed, configured and purged on this machine's root through a throw-away overlay.
cat > "$work/inside.sh" <<'INSIDE'
set -euo pipefail
work=$1 server=$2 client=$3
fail() { echo "FAILED: $*"; exit 1; }
mount -t tmpfs tmpfs "$work/layers"
for dir in usr etc var; do
  mkdir -p "$work/layers/$dir.up" "$work/layers/$dir.work"
  mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$work/layers/$dir.up,workdir=$work/layers/$dir.work" "/$dir"
done
mount -t tmpfs tmpfs /run
groupdel vpn-suite 2>/dev/null || true
# The distribution's xl2tpd service, which would hold L2TP's port, enabled.
systemctl enable --quiet xl2tpd 2>/dev/null || true
systemctl is-enabled --quiet xl2tpd 2>/dev/null || fail "xl2tpd's service could not be enabled for the test"
DEBIAN_FRONTEND=noninteractive dpkg -i "$server" "$client" > "$work/dpkg.out" 2>&1 ||
  { cat "$work/dpkg.out"; fail "dpkg could not install the packages"; }
getent group vpn-suite >/dev/null || fail "the package made no group vpn-suite"
grep -qxF '#include <abstractions/vpn-suite-charon>' /etc/apparmor.d/local/usr.lib.ipsec.charon ||
  fail "no AppArmor addition for charon"
grep -qxF '#include <abstractions/vpn-suite-swanctl>' /etc/apparmor.d/local/usr.sbin.swanctl ||
  fail "no AppArmor addition for swanctl"
! systemctl is-enabled --quiet xl2tpd 2>/dev/null || fail "xl2tpd's service stays enabled"
grep -q "disabled xl2tpd.service" "$work/dpkg.out" || fail "the disabling of xl2tpd was not said"
[ -e /etc/systemd/system/multi-user.target.wants/vpnd-boot.service ] || fail "vpnd-boot.service is not enabled"
[ ! -e /etc/systemd/system/multi-user.target.wants/vpnd.service ] || fail "vpnd.service itself is enabled"
/usr/sbin/vpnd --help | grep -q 'vpnd --status' || fail "the installed vpnd does not run"
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/tarnwick --help >/dev/null || fail "the installed tarnwick does not run"
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/pellory --help >/dev/null || fail "the installed pellory does not run"
DEBIAN_FRONTEND=noninteractive dpkg -P vpn-suite-client vpn-suite-server > "$work/purge.out" 2>&1 ||
  { cat "$work/purge.out"; fail "dpkg could not purge the packages"; }
! grep -q 'vpn-suite' /etc/apparmor.d/local/usr.lib.ipsec.charon /etc/apparmor.d/local/usr.sbin.swanctl ||
  fail "the purge left our AppArmor lines"
[ ! -e /usr/sbin/vpnd ] || fail "the purge left vpnd"
echo "installed, configured and purged"
INSIDE
mkdir -p "$work/layers"
unshare --mount --propagation private bash "$work/inside.sh" "$work" "$server" "$client" ||
  fail "the install round failed"
echo "packages: contents, paths, AppArmor additions and the install round are right"
