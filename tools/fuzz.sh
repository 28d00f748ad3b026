#!/usr/bin/env bash
# Runs every built fuzzer for a bounded time over its seed corpus: fuzz.sh BUILD_DIR SECONDS
# Everything a run writes (corpus, log, the fuzzers' own folders through TMPDIR) lies in one
# temporary folder, removed however the script ends.
set -euo pipefail
build=$1
seconds=${2:-20}
status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT HUP TERM
export TMPDIR=$scratch
for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  seeds="$build/fuzz-seeds/${name#fuzz_}"
  work=$scratch/$name
  mkdir "$work"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  # Inputs that fail are kept in the build folder, for a look and a regression case.
  mkdir -p "$build/fuzz-crashes"
  if ! "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$build/fuzz-crashes/$name-" \
      "$work" >"$work.log" 2>&1; then
    tail -40 "$work.log"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
