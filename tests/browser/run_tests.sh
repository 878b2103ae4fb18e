#!/bin/sh
# Runs the gallery page's browser tests (node --test) in this folder. Exits
# 77, which ctest counts as skipped, only where there is no Chromium or no
# node_modules (`npm ci` here installs them); anywhere else a failure fails.
# Under CI (CI=true, which .ci/run sets) nothing may be skipped: a missing
# peer, or a test of node's own that is skipped, fails the run.
cd "$(dirname "$0")" || exit 1
case $(printf %s "${CI:-}" | tr 'A-Z' 'a-z') in
  true | 1) ci=1 ;;
  *) ci= ;;
esac
skip() {
  echo "skipped: $1"
  if [ -n "$ci" ]; then
    echo "CI=true: every peer is installed there, so nothing may be skipped"
    exit 1
  fi
  exit 77
}
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser)}
if [ -z "$chromium" ] || [ ! -x "$chromium" ]; then
  skip "no chromium (apt-get install chromium, or set CHROMIUM)"
fi
if ! command -v node >/dev/null 2>&1 || [ ! -f node_modules/puppeteer-core/package.json ]; then
  skip "no node_modules (run npm ci in tests/browser)"
fi
export CHROMIUM="$chromium"
[ -n "$ci" ] || exec node --test
# The TAP report ends with the counts, "# skipped N" among them.
report=$(mktemp) || exit 1
trap 'rm -f "$report"' EXIT
node --test --test-reporter=tap >"$report" 2>&1
status=$?
cat "$report"
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^# skipped [1-9]' "$report"; then
  echo "CI=true: a browser test was skipped"
  exit 1
fi
exit 0
