#!/usr/bin/env bash
# The site's browser tests (web/tests, node's test runner) against build/web/site, with the npm
# packages of web/package-lock.json (playwright-core only; the browser is Debian's Chromium).
set -euo pipefail
cd "$(dirname "$0")/../../web"
[ -f ../build/web/site/index.html ] || { echo "site_test: no site; build it with ./run web" >&2; exit 1; }
command -v /usr/bin/chromium >/dev/null || { echo "site_test: no /usr/bin/chromium (Debian's chromium)" >&2; exit 1; }
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.ringpeg-lock; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.ringpeg-lock
fi
exec node --test tests/
