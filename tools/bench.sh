#!/usr/bin/env bash
# Builds and runs every benchmark under a virtual X display (the renderer and start-up ones need GL),
# then prints one table: each figure, the launcher's value, its baseline measured in the same run,
# the ratio and the goal. Arguments go to every Google Benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --bench
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
source tools/env.sh
out=$(mktemp -d)
trap 'rm -rf "$out" "$vigil_tmp"' EXIT
export TMPDIR=$vigil_tmp  # the benchmarks' scratch folders go with it, also when one is killed
run() {  # name, program, args...
  local name=$1
  shift
  echo "== $name"
  xvfb-run -a -s '-screen 0 1280x1024x24' "$@" 2>&1 | tee "$out/$name.txt" || echo "($name failed: its figures are missing below)"
}
for b in emu_bench vigil_video_bench vigil_rom_bench music_bench app_bench; do
  run "$b" "build/bin/$b" "$@"
done
run compare build/bin/vigil_compare_bench

# counter NAME FILE BENCHMARK: the value of a Google Benchmark counter on the benchmark's line.
counter() {
  { grep -E "^$3[/ ]" "$2" | head -1 | grep -oE "$1=[0-9.eE+-]+[kMG]?" | head -1 | cut -d= -f2; } || true
}
# time FILE BENCHMARK: the benchmark's time column with its unit.
time_of() {
  { grep -E "^$2[/ ]" "$1" | head -1 | awk '{print $2 " " $3}'; } || true
}
met() {  # value op limit
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { if (v == "") { print "NO"; exit }
    ok = (op == "<=") ? (v <= l) : (v >= l); print (ok ? "yes" : "NO") }'
}

rows=$out/rows.tsv
grep -P '^ROW\t' "$out/compare.txt" | cut -f2- >"$rows" || true
bps=$(counter speedup "$out/vigil_rom_bench.txt" BM_BpsApplyVsStraightforward)
printf 'applying the embedded BPS patch (ms)\t%s\tstraightforward applier %s ms\t%s\t>= 2 (speedup)\t%s\n' \
  "$(time_of "$out/vigil_rom_bench.txt" BM_BpsApplyVsStraightforward)" \
  "$(counter straightforward_ms "$out/vigil_rom_bench.txt" BM_BpsApplyVsStraightforward)" "$bps" "$(met "$bps" '>=' 2)" >>"$rows"
rgb=$(counter ratio "$out/emu_bench.txt" BM_Rgb565VsPlainLoop)
printf 'RGB565 frame conversion (us)\t%s\tplain shift loop %s us\t%s\t<= 1\t%s\n' \
  "$(time_of "$out/emu_bench.txt" BM_Rgb565VsPlainLoop)" "$(counter plain_us "$out/emu_bench.txt" BM_Rgb565VsPlainLoop)" \
  "$rgb" "$(met "$rgb" '<=' 1)" >>"$rows"
rec=$(counter overhead "$out/music_bench.txt" BM_RecordMenuWav)
printf 'recording menu.wav\t%s\tthe core alone %s ms\t%s\t-\t-\n' "$(time_of "$out/music_bench.txt" BM_RecordMenuWav)" \
  "$(counter core_ms "$out/music_bench.txt" BM_RecordMenuWav)" "$rec" >>"$rows"
for f in smooth sharp scanlines crt; do
  printf 'CPU of one drawn game frame, %s (ms, all threads)\t%s\t-\t-\t-\t-\n' "$f" \
    "$(counter process_cpu_ms "$out/vigil_video_bench.txt" "draw_mode/$f")" >>"$rows"
done

echo
echo "== summary"
{
  printf 'figure\tlauncher\tbaseline (same run)\tratio\tgoal\tmet\n'
  cat "$rows"
} | column -t -s $'\t'
