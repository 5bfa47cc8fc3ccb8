#!/usr/bin/env bash
# Runs inside fresh mount, network and process namespaces (unshare), as root: the
# machine's /etc, /usr/local and /var become overlays whose changes live in a
# scratch folder, /run an empty tmpfs, and the built helper, Dravik and vpnd are
# installed where `cmake --install` puts them. So the suite works on the real system
# root, with the real sudo and the real daemon, and the machine itself is never
# touched: when the namespace's first process ends, its processes and mounts go.
#
#   private-system.sh BIN_DIR SCRATCH COMMAND...
set -euo pipefail
bin=$1 scratch=$2
shift 2

mkdir -p "$scratch"
mount -t tmpfs -o mode=0700 tmpfs "$scratch"
for dir in /etc /usr/local /var; do
  name=${dir//\//_}
  mkdir -p "$scratch/$name/up" "$scratch/$name/work"
  mount -t overlay overlay \
    -o "lowerdir=$dir,upperdir=$scratch/$name/up,workdir=$scratch/$name/work" "$dir"
done
mount -t tmpfs -o mode=0755 tmpfs /run
ip link set lo up

install -D -m 0755 "$bin/vpn-suite-privileged" /usr/local/libexec/vpn-suite/vpn-suite-privileged
install -D -m 0755 "$bin/dravik" /usr/local/bin/dravik
install -D -m 0755 "$bin/vpnd" /usr/local/sbin/vpnd
exec "$@"
