#!/usr/bin/env bash
# Installs, builds and starts the program. Without a meter attached it runs on the built-in
# virtual meter; pass --port /dev/ttyUSB0 (or any device) to use a real line.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the window: the tests are scripts/test.sh's. The first build takes minutes, so its
# progress shows.
ORVITAL_TARGETS=orvital-config scripts/setup.sh build
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--port virtual)
exec build/src/app/orvital-config "${args[@]}"
