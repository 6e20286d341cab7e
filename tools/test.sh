#!/usr/bin/env bash
# Installs the dependencies, builds the project and runs every test: once in a normal build and
# once under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
# Everything the tests use is installed now: a test that misses a program, font or driver fails,
# naming it, instead of skipping (tests/support/installed.h).
export KESTREL_TEST_DEPS_INSTALLED=1

JOBS=${JOBS:-$(nproc)}
export CTEST_OUTPUT_ON_FAILURE=1

# Headless GL tests run on Mesa's software renderer.
export LIBGL_ALWAYS_SOFTWARE=1

echo "== build and test (release with debug info)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
ctest --test-dir build -j "$JOBS" --timeout 300

if [ "${KESTREL_SKIP_SANITIZERS:-0}" != "1" ]; then
    # Networking runs reactor threads beside the main thread, and the downloader shares libcurl's
    # state with it: their tests (Net..., Downloader...), the block downloader's (Block...) and the
    # plug-ins' services reporting from their threads (Plugin..., BuiltInPluginTest...) also run
    # under ThreadSanitizer, building only their own targets.
    echo "== networking tests (ThreadSanitizer)"
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TSAN=ON -DKESTREL_BENCH=OFF
    cmake --build build-tsan -j "$JOBS" --target net_tests http_tests blockdl_tests plugin_tests
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir build-tsan -R '^(Net|DownloaderTest|Block|Plugin|BuiltInPluginTest)' -j "$JOBS" --timeout 600

    echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON -DKESTREL_BENCH=OFF
    cmake --build build-asan -j "$JOBS"
    # LeakSanitizer too: every project leak fails the run; tools/lsan.supp names what lies outside
    # the project. The GL driver's compiler is loaded at run time and keeps dynamic TLS; tracking
    # it through __tls_get_addr leaves stale entries that crash the leak checker's thread walk at
    # exit, depending on when shaders happen to compile. Our code keeps nothing in dynamic TLS.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp":print_suppressions=0 \
        ctest --test-dir build-asan -j "$JOBS" --timeout 600
fi
echo "== all tests passed"
