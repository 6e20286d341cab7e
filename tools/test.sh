#!/usr/bin/env bash
# Installs the dependencies, builds the project and runs every test: once in a normal build and
# again under ThreadSanitizer (the threaded areas) and under AddressSanitizer +
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
# Everything the tests use is installed now: a test that misses a program, font or driver fails,
# naming it, instead of skipping (tests/support/installed.h).
export KESTREL_TEST_DEPS_INSTALLED=1

JOBS=${JOBS:-$(nproc)}
. tools/test-builds.sh

echo "== build and test (release with debug info)"
build_normal
ctest_normal -j "$JOBS"

if [ "${KESTREL_SKIP_SANITIZERS:-0}" != "1" ]; then
    echo "== networking tests (ThreadSanitizer)"
    build_tsan
    ctest_tsan -j "$JOBS"

    echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
    build_asan
    ctest_asan -j "$JOBS"
fi
echo "== all tests passed"
