# Sourced by tools/test.sh and tools/hunt-flaky.sh: the three builds the tests run in, and how each
# build's tests are run (its sanitizer settings). Run from the project's root; JOBS is the number of
# parallel build jobs.

export CTEST_OUTPUT_ON_FAILURE=1
# Headless GL tests run on Mesa's software renderer.
export LIBGL_ALWAYS_SOFTWARE=1

# Networking runs reactor threads beside the main thread, and the downloader shares libcurl's state
# with it: their tests (Net..., Downloader...), the block downloader's (Block...) and the plug-ins'
# services reporting from their threads (Plugin..., BuiltInPluginTest...) also run under
# ThreadSanitizer, building only their own targets.
KESTREL_TSAN_TESTS='^(Net|DownloaderTest|Block|Plugin|BuiltInPluginTest)'

build_normal()
{
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$JOBS"
}

build_tsan()
{
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TSAN=ON -DKESTREL_BENCH=OFF
    cmake --build build-tsan -j "$JOBS" --target net_tests http_tests blockdl_tests plugin_tests
}

build_asan()
{
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON -DKESTREL_BENCH=OFF
    cmake --build build-asan -j "$JOBS"
}

# Each runs ctest in its build with the given extra arguments (a later -R replaces the
# ThreadSanitizer subset).
ctest_normal()
{
    ctest --test-dir build --timeout 300 "$@"
}

ctest_tsan()
{
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir build-tsan -R "$KESTREL_TSAN_TESTS" --timeout 600 "$@"
}

# LeakSanitizer too: every project leak fails the run; tools/lsan.supp names what lies outside the
# project. The GL driver's compiler is loaded at run time and keeps dynamic TLS; tracking it through
# __tls_get_addr leaves stale entries that crash the leak checker's thread walk at exit, depending
# on when shaders happen to compile. Our code keeps nothing in dynamic TLS.
ctest_asan()
{
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp":print_suppressions=0 \
        ctest --test-dir build-asan --timeout 600 "$@"
}
