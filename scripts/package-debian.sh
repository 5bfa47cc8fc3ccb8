#!/usr/bin/env bash
# Builds the suite's Debian packages into dist/: vpn-suite-server (Tarnwick, vpnd, the
# privileged helper, Dravik, Brisken), vpn-suite-client (Pellory), and their -dbgsym
# packages with the debug symbols; then checks them with lintian, which must find no
# error. Installs what it needs first, as scripts/setup-debian.sh does.
#   bash scripts/package-debian.sh [--if-changed]
# With --if-changed, nothing is done when dist/ holds the packages of these very
# sources (the tests build them once, before they run).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

# What the packages were built from: the commit, the changes to it, the new files.
fingerprint() {
  { git rev-parse HEAD; git diff HEAD -- . ':!dist';
    git ls-files -z --others --exclude-standard | xargs -0 -r sha256sum; } | sha256sum | cut -d' ' -f1
}
if [ "${1:-}" = "--if-changed" ] && [ -f dist/.built-from ] &&
   [ "$(cat dist/.built-from)" = "$(fingerprint)" ] && ls dist/*.deb >/dev/null 2>&1; then
  echo "dist/ holds the packages of these sources"
  exit 0
fi
built_from=$(fingerprint)

bash scripts/setup-debian.sh

# dpkg-buildpackage works in a copy of the sources and puts its results beside it:
# both live in the project's own build folder, never in a shared temporary one.
work=$source_dir/build/package
rm -rf "$work"
mkdir -p "$work/vpn-suite"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  (cd "$source_dir" && xargs -0 cp --parents -t "$work/vpn-suite" 2>/dev/null || true)
# Removed files still listed by git are simply missing from the copy.
echo "Building the packages (the build's output: $work/build.log)"
if ! (cd "$work/vpn-suite" && dpkg-buildpackage -b -us -uc -j"$(nproc)") > "$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "dpkg-buildpackage failed; the whole output is in $work/build.log"
  exit 1
fi

mkdir -p dist
rm -f dist/*.deb dist/*.changes dist/*.buildinfo dist/.built-from
cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo dist/

echo "lintian:"
lintian --fail-on error --suppress-tags-from-file /dev/null dist/*.changes
echo "$built_from" > dist/.built-from
echo "Packages in dist/:"
ls -1 dist/*.deb
