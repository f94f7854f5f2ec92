#!/usr/bin/env bash
# The client library's own checks: its pure parts under Node's test runner
# against a fake fetch, its declarations against a typed example, and the
# npm tarball (after npm ci, which scripts/setup.sh runs). Its check in a
# real browser is tests/browser/sdk_check.mjs.
set -euo pipefail
cd "$(dirname "$0")"

node --test test/*.test.mjs

echo "tsc --noEmit on the typed example"
node_modules/.bin/tsc -p types-check

out=../../build/sdk
mkdir -p "$out"
rm -f "$out"/orvi-print-client-*.tgz
tarball=$out/$(npm pack --pack-destination "$out" --silent | tail -1)
echo "npm pack: $tarball"
node test/tarball_check.mjs "$tarball"
