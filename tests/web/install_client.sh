#!/usr/bin/env bash
# Installs the browser tests' DevTools client (puppeteer-core from npm) into $1 unless it is there.
set -euo pipefail
dir="$1"
version="23.11.1"  # the 23 line runs on Node 18 and 20
have="$(node -p "try { require('$dir/node_modules/puppeteer-core/package.json').version } catch (e) { '' }")"
[ "$have" = "$version" ] && exit 0
mkdir -p "$dir"
npm install --no-audit --no-fund --loglevel=error --prefix "$dir" "puppeteer-core@$version"
