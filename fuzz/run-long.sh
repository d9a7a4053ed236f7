#!/bin/sh
# Runs every fuzzer for an hour (or the seconds given), keeping their corpora in
# build/fuzz/long-corpus so that a later run goes on from there. Build the fuzz preset first.
set -eu
cd "$(dirname "$0")/.."
TOVALY_FUZZ_SECONDS="${1:-3600}" TOVALY_FUZZ_CORPUS="${TOVALY_FUZZ_CORPUS:-$PWD/build/fuzz/long-corpus}" \
  exec ./build/fuzz/bin/fuzz_run.sh
