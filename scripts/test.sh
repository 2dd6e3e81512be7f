#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite three
# times: a plain build, one under AddressSanitizer + UndefinedBehaviorSanitizer
# and one under ThreadSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"

jobs="$(nproc)"

echo "== plain build"
bash "$here/scripts/build.sh" "$here/build"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash "$here/scripts/build.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug \
    -DZARVO_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs"

echo "== ThreadSanitizer build"
# Debian's Qt is not instrumented: its own internals are left out of the
# reports; our code synchronises with std primitives that TSan can see.
bash "$here/scripts/build.sh" "$here/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DZARVO_SANITIZE=thread
TSAN_OPTIONS=ignore_noninstrumented_modules=1:halt_on_error=1 \
    ctest --test-dir "$here/build-tsan" --output-on-failure -j "$jobs"
