#!/usr/bin/env bash
# Installs the reference parser the benchmark compares with into the given folder.
set -euo pipefail
prefix=$1
if [ -d "$prefix/node_modules/swf-parser" ]; then
  exit 0
fi
mkdir -p "$prefix"
npm install --prefix "$prefix" --no-audit --no-fund --silent swf-parser@0.14.1 >&2
