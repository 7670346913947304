#!/usr/bin/env bash
# The web pages (web/):
#   web.sh kur            installs the npm packages of the lockfile (npm ci) when they are missing or
#                         older than the lockfile
#   web.sh derle [KLASÖR] builds the pages into KLASÖR (default web/dist)
#   web.sh test           the pages' own tests (node --test) and the browser tests, which need
#                         build/kopru-deneme, build/host-kopru-deneme, build/kabuk-deneme and
#                         build/web-dist (KOPRU_DENEME, HOST_KOPRU_DENEME, KABUK_DENEME and
#                         SAYFA_DIST name others); screenshots
#                         go to build/test-ciktilari/sayfalar (TEST_CIKTILARI names another folder)
set -euo pipefail
cd "$(dirname "$0")/.."

kur() {
  # Several builds of one work tree may ask at once: one installs, the others wait.
  exec 9>web/.kur-kilidi
  flock 9
  if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    touch web/node_modules/.package-lock.json
  fi
  flock -u 9
}

case "${1:-}" in
  kur) kur ;;
  derle)
    kur
    node web/derle.mjs "${2:-web/dist}"
    ;;
  test)
    kur
    # A hang that no wait of the harness bounds (web/test/destek/tarayici.mjs: BEKLEME_SINIRI) fails
    # here: with Node 20 the bound covers each file's whole run, the longest of which (the tray
    # panel's reopening, mostly its own pauses) takes about 100 s. See docs/sayfalar.md.
    node --test --test-concurrency=1 --test-timeout=900000 web/test/*.test.mjs
    ;;
  *)
    echo "kullanım: web.sh kur | derle [KLASÖR] | test" >&2
    exit 2
    ;;
esac
