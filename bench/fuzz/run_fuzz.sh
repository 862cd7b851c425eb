#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in ./build-fuzz and runs each for
# the given number of seconds (default 60), starting from its regression inputs and the
# test fixtures. Usage: bench/fuzz/run_fuzz.sh [seconds] [target ...]
# Targets are the names of bench/fuzz/<name>_fuzz.cpp without "_fuzz"; default all of them.
# A failing input lands in build-fuzz/artifacts/<name>/; minimise it with
#   build-fuzz/bench/fuzz/<name>_fuzz -minimize_crash=1 -runs=10000 <input>
# and keep the result in bench/fuzz/regressions/<name>/, which the normal tests run.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in bench/fuzz/*_fuzz.cpp; do
        name=$(basename "$src" .cpp)
        targets+=("${name%_fuzz}")
    done
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTQ_BUILD_FUZZ=ON -DTQ_BUILD_TESTS=OFF ${TQ_CMAKE_ARGS:-} > /dev/null
cmake --build build-fuzz -j"${TQ_JOBS:-2}" --target $(printf '%s_fuzz ' "${targets[@]}")

status=0
for name in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$name
    artifacts=build-fuzz/artifacts/$name/
    mkdir -p "$corpus" "$artifacts"
    seeds=(bench/fuzz/regressions/$name)
    [ "$name" != id3v1 ] && seeds+=(tests/data)
    # A damaged WMA input of the regressions takes TagLib about 25 s under the sanitizers
    # (its allocations of sizes read from the file go through ASan's allocator); 0.1 s in a
    # normal build. Anything slower than this is still reported as a hang.
    timeout=10
    [ "$name" = taglib_formats ] && timeout=60
    echo "== $name: ${seconds}s"
    if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/bench/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" "${seeds[@]}"; then
        echo "== $name FAILED: see $artifacts"
        status=1
    fi
done
exit $status
