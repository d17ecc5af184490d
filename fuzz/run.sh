#!/bin/bash
# Fuzzes one target for a while with a few workers and sums up what they did.
#
#   fuzz/run.sh TARGET SECONDS [WORKERS] [BUILD_DIR]
#
# TARGET is one of the targets of fuzz/CMakeLists.txt, built in BUILD_DIR
# (default build-fuzz). The workers share one corpus (BUILD_DIR/fuzz-runs/
# TARGET/corpus), seeded from fuzz/corpus/NAME (the target's name without
# "fuzz_") and, for the RTF reader, the test fixtures. A worker that stops on a finding starts
# again until the time is up, so that one finding does not end the search.
# Every run keeps its log, and every finding its input, under
# BUILD_DIR/fuzz-runs/TARGET/<start time>/. The last line sums up executions
# and findings; the exit status is 1 when there were findings.
set -euo pipefail

target=${1:?target}
seconds=${2:?seconds}
workers=${3:-2}
build=${4:-build-fuzz}
source=$(cd "$(dirname "$0")/.." && pwd)
binary=$build/fuzz/$target
[[ -x $binary ]] || { echo "$binary is not built" >&2; exit 2; }

base=$build/fuzz-runs/$target
run=$base/$(date +%Y%m%d-%H%M%S)
corpus=$base/corpus
mkdir -p "$run/artifacts" "$corpus"
cp -n "$source/fuzz/corpus/${target#fuzz_}"/* "$corpus"/ 2>/dev/null || true

options=(-print_final_stats=1 -rss_limit_mb=4096 -timeout=30 "-artifact_prefix=$run/artifacts/")
if [[ $target == fuzz_rtfreader ]]; then
    cp -n "$source"/tests/data/richtext/*.rtf "$corpus"/ 2>/dev/null || true
    # Every control word the reader knows, as the dictionary.
    grep -o 'X([a-zA-Z]*)' "$source/src/richtext/rtf/rtfkeywords.h" | sed 's/X(\(.*\))/"\\\\\1"/' >"$run/rtf.dict"
    options+=("-dict=$run/rtf.dict" -max_len=65536)
fi

deadline=$(($(date +%s) + seconds))
worker() {
    local n=$1 round=0
    while (($(date +%s) < deadline)); do
        round=$((round + 1))
        "$binary" "${options[@]}" -max_total_time=$((deadline - $(date +%s))) "$corpus" \
            >"$run/worker-$n-run-$round.log" 2>&1 || true
    done
}
for n in $(seq "$workers"); do
    worker "$n" &
done
wait

executions=$(awk '/^stat::number_of_executed_units:/ { sum += $2 } END { print sum + 0 }' "$run"/worker-*.log)
findings=$(find "$run/artifacts" -type f | wc -l)
reports=$(cat "$run"/worker-*.log | grep -c -E '^SUMMARY: |runtime error:' || true)
echo "$target: $seconds s, $workers workers, ${executions:-0} executions, $findings findings" \
    "($reports sanitizer reports), corpus $(find "$corpus" -type f | wc -l) inputs; logs in $run"
((findings == 0))
