#!/usr/bin/env bash
# Plays every SWF under the shared folder beside the checkout (or the folders given) for 30 frames,
# with a picture, through the sanitizer build of swfplay, and counts crashes, sanitizer reports
# and runs over 15 s. Build first: cmake --preset asan && cmake --build build/asan --target swfplay
# Usage: scripts/sweep.sh [DIR...]; SWEEP_JOBS (default 2) runs so many at once; the log of each
# failing run is kept in build/sweep/ (SWEEP_OUT); SWFPLAY names another swfplay to compare with.
set -uo pipefail
cd "$(dirname "$0")/.."
swfplay="${SWFPLAY:-$PWD/build/asan/bin/swfplay}"
[ -x "$swfplay" ] || { echo "sweep: build the asan preset's swfplay first" >&2; exit 2; }
out="${SWEEP_OUT:-$PWD/build/sweep}"
rm -rf "$out"
mkdir -p "$out"
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=("$PWD/../shared")
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

one() {
  local movie="$1" out="$2" swfplay="$3"
  local name log rc kind
  name=$(printf '%s' "$movie" | tr '/' '_')
  log="$out/$name.log"
  timeout -s KILL 15 "$swfplay" --frames 30 --png "$out/$name.png" "$movie" >/dev/null 2>"$log"
  rc=$?
  rm -f "$out/$name.png"
  kind=ok
  if [ $rc -eq 137 ]; then kind=slow
  elif grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then kind=sanitizer
  elif [ $rc -ge 128 ]; then kind=crash
  fi
  [ $kind = ok ] && rm -f "$log"
  printf '%s %s\n' "$kind" "$movie"
}
export -f one

find "${dirs[@]}" -name '*.swf' -type f | sort |
  xargs -P "${SWEEP_JOBS:-2}" -I{} bash -c 'one "$1" "$2" "$3"' _ {} "$out" "$swfplay" >"$out/results.txt"
total=$(wc -l <"$out/results.txt")
for kind in crash sanitizer slow; do
  n=$(grep -c "^$kind " "$out/results.txt")
  echo "$kind: $n"
  grep "^$kind " "$out/results.txt" | head -n 20 | sed 's/^/  /'
done
echo "movies: $total (results in $out/results.txt)"
grep -qvE '^ok ' "$out/results.txt" && exit 1
exit 0
