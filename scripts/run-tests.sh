#!/usr/bin/env bash
# Installs what is needed, builds the sanitized tree and the Debian packages, and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset test
cmake --build --preset test
# The Debian packages, once, before the tests that check them run beside others.
bash scripts/package-debian.sh --if-changed
ctest --preset test
