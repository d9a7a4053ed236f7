#!/usr/bin/env bash
# Writes the MP3 test sounds (run by hand; the results are committed). Needs python3 and lame.
#   tone22k_mono.mp3    22050 Hz mono, 440 Hz at half scale, 1 s       (MPEG-2)
#   tone44k_stereo.mp3  44100 Hz stereo, 440 Hz left at half scale,
#                       1000 Hz right at quarter scale, 0.5 s          (MPEG-1)
#   tone11k_mono.mp3    11025 Hz mono, 300 Hz at half scale, 1 s       (MPEG-2.5)
#   tone22k_880.mp3     22050 Hz mono, 880 Hz at quarter scale, 0.5 s  (MPEG-2)
# No Xing/LAME info frame (-t): SWF sound data carries bare frames.
set -euo pipefail
cd "$(dirname "$0")"
tone() { # rate seconds freqL ampL [freqR ampR]
  python3 - "$@" <<'PY'
import math, struct, sys
rate, secs, fl, al = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
stereo = len(sys.argv) > 5
fr, ar = (float(sys.argv[5]), float(sys.argv[6])) if stereo else (0, 0)
out = bytearray()
for i in range(int(rate * secs)):
    out += struct.pack('<h', int(round(32767 * al * math.sin(2 * math.pi * fl * i / rate))))
    if stereo:
        out += struct.pack('<h', int(round(32767 * ar * math.sin(2 * math.pi * fr * i / rate))))
sys.stdout.buffer.write(out)
PY
}
tone 22050 1 440 0.5 | lame --quiet -t -r -s 22.05 --bitwidth 16 --signed --little-endian -m m -b 48 - tone22k_mono.mp3
tone 44100 0.5 440 0.5 1000 0.25 | lame --quiet -t -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 - tone44k_stereo.mp3
tone 11025 1 300 0.5 | lame --quiet -t -r -s 11.025 --bitwidth 16 --signed --little-endian -m m -b 24 - tone11k_mono.mp3
tone 22050 0.5 880 0.25 | lame --quiet -t -r -s 22.05 --bitwidth 16 --signed --little-endian -m m -b 48 - tone22k_880.mp3
