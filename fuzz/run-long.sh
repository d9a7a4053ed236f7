#!/bin/sh
# Runs every fuzzer for an hour (or the seconds given), keeping their corpora in
# build/fuzz/long-corpus so that a later run goes on from there. Build the fuzz preset first.
# TOVALY_FUZZ_JOBS=N runs N fuzzers side by side (default 1, one after the other); each one's
# report goes to build/fuzz/long-logs/NAME.log and a summary line per fuzzer to stdout.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-3600}"
corpus="${TOVALY_FUZZ_CORPUS:-$PWD/build/fuzz/long-corpus}"
jobs="${TOVALY_FUZZ_JOBS:-1}"
if [ "$jobs" -le 1 ]; then
  TOVALY_FUZZ_SECONDS="$seconds" TOVALY_FUZZ_CORPUS="$corpus" exec ./build/fuzz/bin/fuzz_run.sh
fi
fuzzers="${TOVALY_FUZZERS:-$(sed -n 's/^fuzzers="${TOVALY_FUZZERS:-\(.*\)}"$/\1/p' build/fuzz/bin/fuzz_run.sh)}"
logs="$PWD/build/fuzz/long-logs"
mkdir -p "$logs"
status=0
running=0
pids=""
for fuzzer in $fuzzers; do
  TOVALY_FUZZ_SECONDS="$seconds" TOVALY_FUZZ_CORPUS="$corpus" TOVALY_FUZZERS="$fuzzer" \
    ./build/fuzz/bin/fuzz_run.sh >"$logs/$fuzzer.log" 2>&1 &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    for pid in $pids; do wait "$pid" || status=1; done
    pids=""
    running=0
  fi
done
for pid in $pids; do wait "$pid" || status=1; done
for fuzzer in $fuzzers; do
  grep -E "^$fuzzer: " "$logs/$fuzzer.log" || { echo "$fuzzer: no result (see $logs/$fuzzer.log)"; status=1; }
done
exit $status
