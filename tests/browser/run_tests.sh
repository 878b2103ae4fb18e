#!/bin/sh
# Runs the gallery page's browser tests (node --test) in this folder. Exits
# 77, which ctest counts as skipped, only where there is no Chromium or no
# node_modules (`npm ci` here installs them); anywhere else a failure fails.
cd "$(dirname "$0")" || exit 1
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser)}
if [ -z "$chromium" ] || [ ! -x "$chromium" ]; then
  echo "skipped: no chromium (apt-get install chromium, or set CHROMIUM)"
  exit 77
fi
if ! command -v node >/dev/null 2>&1 || [ ! -f node_modules/puppeteer-core/package.json ]; then
  echo "skipped: no node_modules (run npm ci in tests/browser)"
  exit 77
fi
export CHROMIUM="$chromium"
exec node --test
