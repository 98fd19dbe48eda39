#!/usr/bin/env bash
# Takes the README's picture of Vintrel's main window (authoring/app/screenshot.png) on a private
# Xvfb display: a project of three windows is opened, the main window is dumped with xwd once it
# shows, and the dump is written as an RGB PNG without loss.
# Usage: scripts/screenshot-vintrel.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

bash "$root/scripts/build.sh" "$build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '#standin\n' > "$work/intro.standin"
"$build/plugin_standin/movie/zr_standin_movie" "$work/intro.swf" 550 400 336699 "$work/intro.standin"
cat > "$work/Demo.vntl" <<PROJECT
<xml version="1.0">
<vintrel>
<vistrobe_datalist current_data="0" >
<vistrobe swf="$work/intro.swf" window_name="MainWindow" window_title="Intro">
<more_files>
</more_files>
<sub_data>
<vistrobe swf="" window_name="Help" window_title="Help">
<more_files>
</more_files>
<sub_data>
</sub_data>
</vistrobe>
<vistrobe swf="" window_name="Tools" window_title="Tools">
<more_files>
</more_files>
<sub_data>
</sub_data>
</vistrobe>
</sub_data>
</vistrobe>
</vistrobe_datalist>
</vintrel>
</xml>
PROJECT

# The program gets a home of its own, so stored preferences and recent lists play no part.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" "$2" &
  app=$!
  # The main window, titled "Vintrel: " and the project (the settings window shows beside it).
  window=
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --name ""); do
      case "$(xdotool getwindowname "$w")" in "Vintrel: "*) window=$w ;; esac
    done
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "screenshot-vintrel: the main window did not show" >&2; exit 1; }
  # Let the first paint land before the dump.
  sleep 2
  xwd -silent -id "$window" > "$3/main.xwd"
  kill "$app"
' _ "$build/Vintrel.app/Contents/MacOS/Vintrel" "$work/Demo.vntl" "$work"
python3 "$root/scripts/xwd_to_png.py" "$work/main.xwd" "$root/authoring/app/screenshot.png"
echo "wrote authoring/app/screenshot.png"
