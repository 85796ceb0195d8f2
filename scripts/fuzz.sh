#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build/fuzz (their own
# build directory: everything instrumented, under ASan and UBSan) and runs
# each one for a bounded time, starting from its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   run each target SECONDS (default 10)
#   FUZZ_JOBS=N scripts/fuzz.sh ...         the same on N cores (libFuzzer's -fork=N)
#   scripts/fuzz.sh --check                 exit 0 when clang with libFuzzer is there
#
# Targets: fuzz_csv_loader, fuzz_schema_file, fuzz_api_sequence (default: all).
# Seeds come from fuzz/corpus/<target>; what the fuzzer learns goes to
# build/fuzz/corpus/<target>, so a later run goes on from there and the
# committed seeds stay small. An input that fails is kept as
# build/fuzz/artifacts/<target>-crash-*; rerun it with
#   build/fuzz/fuzz/<target> build/fuzz/artifacts/<target>-crash-...
#
# Needs clang and its libFuzzer runtime; on Debian 12:
#   apt-get install clang libclang-rt-14-dev
# Exit status: 0 clean, 1 a target found a fault, 2 no clang with libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX_FUZZ=${CXX_FUZZ:-clang++}
ALL_TARGETS=(fuzz_csv_loader fuzz_schema_file fuzz_api_sequence)

have_libfuzzer() {
    local dir
    command -v "$CXX_FUZZ" >/dev/null 2>&1 || return 1
    dir=$(mktemp -d)
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$dir/probe.cpp"
    "$CXX_FUZZ" -fsanitize=fuzzer,address,undefined "$dir/probe.cpp" -o "$dir/probe" >/dev/null 2>&1
    local rc=$?
    rm -rf "$dir"
    return $rc
}

if ! have_libfuzzer; then
    echo "fuzz: $CXX_FUZZ with libFuzzer not found (Debian 12: apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
fi
if [ "${1:-}" = "--check" ]; then
    exit 0
fi

SECONDS_EACH=${1:-10}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")

BUILD=build/fuzz
cmake -S . -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKTRANDB_FUZZ=ON -DKTRANDB_BUILD_TESTS=OFF -DKTRANDB_BUILD_EXAMPLES=OFF -DKTRANDB_BUILD_BENCHMARKS=OFF \
    -DKTRANDB_PYTHON=OFF >/dev/null
cmake --build "$BUILD" -j "${FUZZ_BUILD_JOBS:-6}" --target "${TARGETS[@]}"

# No library the targets reach keeps memory it should have freed
# (fuzz/lsan.supp lists none), so a run stays in one process, under a memory
# limit far above what any input of 4 KiB needs: an input that makes a
# reader take memory without bound fails the run as soon as it passes the
# limit (and a single allocation beyond it fails at once). With FUZZ_JOBS,
# libFuzzer fuzzes in that many child processes, each under the same limit,
# and the run stops at the first fault any of them finds.
RSS_LIMIT_MB=${FUZZ_RSS_LIMIT_MB:-1024}
fork=()
[ "${FUZZ_JOBS:-1}" -gt 1 ] && fork=(-fork="$FUZZ_JOBS" -ignore_crashes=0 -ignore_ooms=0 -ignore_timeouts=0)

failed=()
for target in "${TARGETS[@]}"; do
    corpus="$BUILD/corpus/$target"
    mkdir -p "$corpus" "$BUILD/artifacts"
    echo "== $target: ${SECONDS_EACH}s =="
    # Inputs up to 4 KiB: long enough for every structure the targets
    # decode, short enough that a run stays fast.
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions="$PWD/fuzz/lsan.supp" \
        "$BUILD/fuzz/$target" "${fork[@]}" -max_total_time="$SECONDS_EACH" -max_len=4096 -timeout=20 -rss_limit_mb="$RSS_LIMIT_MB" \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" \
        "$corpus" "fuzz/corpus/$target" 2>"$BUILD/$target.log"; then
        failed+=("$target")
        tail -n 60 "$BUILD/$target.log" >&2
    else
        # The last progress line: units run, coverage, corpus.
        grep -E '^#[0-9]+(: cov:|\s+DONE)' "$BUILD/$target.log" | tail -n 1 || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: faults found by ${failed[*]} (inputs in $BUILD/artifacts/)" >&2
    exit 1
fi
echo "fuzz: no faults found"
