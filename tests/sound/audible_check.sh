#!/usr/bin/env bash
# The audible check: plays into a PulseAudio null sink and measures what its monitor recorded:
# a streamed MP3 tone (its level must match what was encoded) and, when a lesson movie is given,
# the narration of its page 1 through the movie player control. Each sound plays to its end, and
# the recording must hold it loud for as long as the sound itself is (the sound's own MP3 says how
# long), so that a slow or loaded machine takes longer but passes. Waits are for what the recorder
# has written, never for a fixed time.
# usage: audible_check.sh <build dir> [lesson movie, its page 1 narration MP3]. Exits 77 (skipped)
# when no sound server can be started, so that the test run never depends on one.
set -euo pipefail
build=${1:?build directory}
movie=${2:-}
narration=${3:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
for tool in pulseaudio pactl parec python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "audible check skipped: $tool is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work PULSE_RUNTIME_PATH=$work/pulse HOME=$work
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit -F /dev/stdin <<'PA' >"$work/pa.log" 2>&1 &
load-module module-native-protocol-unix
load-module module-null-sink sink_name=check rate=44100
set-default-sink check
PA
pa=$!
trap 'kill $pa 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 600); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if ! pactl info >/dev/null 2>&1; then
  echo "audible check skipped: the PulseAudio server did not start"
  sed 's/^/  /' "$work/pa.log" | tail -5
  exit 77
fi

# grown <file> <bytes>: waits (up to a minute) until the file holds at least that many bytes
grown() {
  for _ in $(seq 600); do
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "the recorder wrote no more than $(stat -c %s "$1" 2>/dev/null || echo 0) bytes of $1"
  return 1
}

# record <raw file> <command...>: what the sink's monitor heard while the command ran, from a
# recording that is running before the command starts to half a second of sound after it ends
record() {
  local out=$1
  shift
  : >"$out"
  parec -d check.monitor --format=s16le --rate=44100 --channels=2 --raw >"$out" &
  local rec=$!
  grown "$out" 17640 # 0.1 s recorded: the recorder is listening
  "$@"
  local after=$(($(stat -c %s "$out") + 88200))
  grown "$out" $after
  kill $rec 2>/dev/null || true
  wait $rec 2>/dev/null || true
}

# level <raw file> <min RMS> <max RMS> <min seconds>: RMS of the left channel between the first
# and the last loud sample
level() {
  python3 - "$@" <<'PY'
import math, struct, sys
data = open(sys.argv[1], 'rb').read()
lo, hi, secs = float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
n = len(data) // 2
s = struct.unpack('<%dh' % n, data[:n * 2])
left = s[0::2]
loud = [i for i, v in enumerate(left) if abs(v) > 1000]
if not loud:
    sys.exit('nothing audible was recorded')
part = left[loud[0]:loud[-1]]
rms = math.sqrt(sum(v * v for v in part) / len(part)) / 32768
print('heard %.2f s at RMS %.3f (expected %.3f to %.3f, at least %.2f s)' % (len(part) / 44100, rms, lo, hi, secs))
sys.exit(0 if lo < rms < hi and len(part) >= secs * 44100 else 'level or length wrong')
PY
}

export TOVALY_SOURCE_DIR=$src QT_QPA_PLATFORM=offscreen
# loud_length <mp3>: 90% of how long the sound itself is loud, the length the recording must hold
loud_length() {
  python3 -c 'import sys; print("%.2f" % (0.9 * float(sys.argv[1])))' "$("$build/bin/sound_audible_check" --loud "$1")"
}

record "$work/tone.raw" "$build/bin/sound_audible_check"
level "$work/tone.raw" 0.25 0.45 "$(loud_length "$src/tests/sound/data/tone22k_mono.mp3")"
if [ -n "$movie" ]; then
  record "$work/page.raw" "$build/bin/sound_audible_check" "$movie" 1
  level "$work/page.raw" 0.01 0.7 "$(loud_length "$narration")"
fi
