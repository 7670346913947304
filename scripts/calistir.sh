#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bagimliliklar.sh
[ -f web/package.json ] && bash scripts/web.sh kur
bash scripts/derle.sh build
exec build/dovuv-avuzora-vuve "$@"
