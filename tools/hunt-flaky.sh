#!/usr/bin/env bash
# Hunts tests that depend on how fast the machine is: runs the whole suite again and again, in
# the normal, ThreadSanitizer and AddressSanitizer builds, with more tests at once than the cores
# it is given, as a busy CI machine would. Every failure is kept with its output.
#
#   tools/hunt-flaky.sh                    two cores (0,1), 4 tests at once, 10/10/3 rounds
#   tools/hunt-flaky.sh --cores all -j 16 --rounds 3,3,3
#
# Options:
#   --cores LIST     CPUs to pin to (taskset -c form), or "all" (default: 0,1)
#   -j N             tests run at once (default: 4)
#   --rounds A,B,C   rounds of the normal, ThreadSanitizer and AddressSanitizer builds; 0 skips one
#                    (default: 10,10,3)
#   -R REGEX         only the tests matching REGEX (in the ThreadSanitizer build too, in place of
#                    its usual subset)
#   --no-build       use the builds as they are
#   --logs DIR       where the logs go (default: build-hunt/<date>)
# A test stops repeating at its first failure (ctest --repeat until-fail:N); the run goes on with
# the others and the script exits 1 when any failed. CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."

cores=0,1
jobs=4
rounds=10,10,3
regex=""
build=1
logs=""
while [ $# -gt 0 ]; do
    case "$1" in
    --cores) cores=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --rounds) rounds=$2; shift 2 ;;
    -R) regex=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    --logs) logs=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "hunt-flaky: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
IFS=, read -r normalRounds tsanRounds asanRounds <<<"$rounds"
if ! [[ "$normalRounds$tsanRounds$asanRounds" =~ ^[0-9]+$ ]] || [ -z "$asanRounds" ]; then
    echo "hunt-flaky: --rounds takes three numbers, e.g. 10,10,3" >&2
    exit 2
fi
pin=()
if [ "$cores" != all ]; then
    pin=(taskset -c "$cores")
fi
logs=${logs:-build-hunt/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$logs"

if [ "$build" = 1 ]; then
    tools/install-deps.sh
fi
export KESTREL_TEST_DEPS_INSTALLED=1
JOBS=${JOBS:-$(nproc)}
. tools/test-builds.sh

failed=0
for kind in normal tsan asan; do
    case $kind in
    normal) n=$normalRounds ;;
    tsan) n=$tsanRounds ;;
    asan) n=$asanRounds ;;
    esac
    [ "$n" -gt 0 ] || continue
    if [ "$build" = 1 ]; then
        echo "== $kind: building"
        "build_$kind" >"$logs/$kind-build.log" 2>&1 || { echo "hunt-flaky: the $kind build failed, see $logs/$kind-build.log" >&2; exit 1; }
    fi
    filter=()
    if [ -n "$regex" ]; then
        filter=(-R "$regex")
    fi
    echo "== $kind: $n rounds, $jobs at once, cores $cores (log: $logs/$kind.log)"
    start=$(date +%s)
    # ctest is a function of the sourced script: pinning the shell pins every test it starts.
    if "${pin[@]}" bash -c '. tools/test-builds.sh; "ctest_$0" "$@"' "$kind" -j "$jobs" \
        --repeat "until-fail:$n" --no-tests=error "${filter[@]}" >"$logs/$kind.log" 2>&1; then
        echo "   passed in $(( $(date +%s) - start )) s"
    else
        failed=1
        echo "   FAILED after $(( $(date +%s) - start )) s:"
        sed -n '/tests failed out of/,$p' "$logs/$kind.log" | grep -E '^\s+[0-9]+ - ' || tail -5 "$logs/$kind.log"
    fi
done
exit $failed
