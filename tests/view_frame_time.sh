#!/bin/sh
# The live window's frame time with the K729 panel playing the demo flight
# under Xvfb, and the part of each frame spent drawing the panel's picture:
#
#   tests/view_frame_time.sh [SCALE [FRAMES]]     (default: scale 2, 300 frames)
#
# Runs the native build's gaugehost (K729_GAUGEHOST=PATH for another) with
# --report-frame-time; needs xvfb-run (Debian: xvfb). Frame times are wall
# times: the load average printed first says how busy the machine was.
set -eu
cd "$(dirname "$0")/.."
scale=${1:-2}
frames=${2:-300}
program=${K729_GAUGEHOST:-build/native/bin/gaugehost}
if [ ! -x "$program" ]; then
    echo "view_frame_time.sh: no $program; build the native preset first" >&2
    exit 2
fi
if ! command -v xvfb-run >/dev/null; then
    echo "view_frame_time.sh: xvfb-run is not installed (Debian: xvfb)" >&2
    exit 2
fi
script=$(mktemp)
trap 'rm -f "$script"' EXIT
echo play >"$script"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); scale $scale, $frames frames"
xvfb-run -a -s '-screen 0 1920x1080x24' "$program" view panels/k729.panel \
    scenarios/k729-demo.csv --scale "$scale" --frames "$frames" --report-frame-time \
    --script "$script"
