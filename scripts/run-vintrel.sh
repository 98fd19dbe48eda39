#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Vintrel (under Xvfb when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

bash "$root/scripts/build.sh" "$build"
app=$build/Vintrel.app/Contents/MacOS/Vintrel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$app" "$@"
fi
exec "$app" "$@"
