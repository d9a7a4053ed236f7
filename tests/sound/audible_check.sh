#!/usr/bin/env bash
# The audible check: plays a page with narration into a PulseAudio null sink, records the
# sink's monitor and checks the level of what was heard. Needs pulseaudio, pulseaudio-utils and
# python3; usage: audible_check.sh <build dir>. Not part of the test run.
set -euo pipefail
build=${1:?build directory}
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work PULSE_RUNTIME_PATH=$work/pulse
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit -F /dev/stdin <<'PA' >"$work/pa.log" 2>&1 &
load-module module-native-protocol-unix
load-module module-null-sink sink_name=check rate=44100
set-default-sink check
PA
pa=$!
trap 'kill $pa 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
parec -d check.monitor --format=s16le --rate=44100 --channels=2 --raw >"$work/heard.raw" &
rec=$!
TOVALY_SOURCE_DIR=$src "$build/bin/sound_audible_check"
sleep 0.3
kill $rec 2>/dev/null || true
wait $rec 2>/dev/null || true
python3 - "$work/heard.raw" <<'PY'
import math, struct, sys
data = open(sys.argv[1], 'rb').read()
n = len(data) // 2
s = struct.unpack('<%dh' % n, data[:n * 2])
left = s[0::2]
loud = [i for i, v in enumerate(left) if abs(v) > 1000]
if not loud:
    sys.exit('nothing audible was recorded')
part = left[loud[0]:loud[-1]]
rms = math.sqrt(sum(v * v for v in part) / len(part)) / 32768
print('heard %.2f s at RMS %.3f (expected about %.3f)' % (len(part) / 44100, rms, 0.5 / math.sqrt(2)))
sys.exit(0 if 0.25 < rms < 0.45 and len(part) > 0.8 * 44100 else 'level or length wrong')
PY
