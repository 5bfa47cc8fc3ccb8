#!/usr/bin/env bash
# Installs what is needed, builds the sanitized tree and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
