# Shared settings of the scripts; sourced, not run.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache_dir=${QUORVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel}
jobs=${QUORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The native (Linux, clang) sanitizer builds of the image library.
native_dir=${QUORVEL_NATIVE_DIR:-$top/build-native}

# select_arch: chooses the Windows architecture to build and test, once per run (exported
# to the scripts this one calls). The program is 32-bit (i686); where this machine's
# kernel does not run 32-bit programs, the same sources are built for x86_64 and run
# under the 64-bit Wine loader. QUORVEL_ARCH=i686 or x86_64 forces either. Sets arch,
# triple, toolchain and build_dir; arch_reason says why.
select_arch() {
  if [ -n "${QUORVEL_ARCH:-}" ]; then
    case $QUORVEL_ARCH in
      i686|x86_64) arch=$QUORVEL_ARCH ;;
      *) echo "QUORVEL_ARCH must be i686 or x86_64, not '$QUORVEL_ARCH'" >&2; return 1 ;;
    esac
    arch_reason=${QUORVEL_ARCH_REASON:-"QUORVEL_ARCH=$arch is set"}
  else
    local why
    if why=$(probe_32bit); then
      arch=i686
      arch_reason="a 32-bit Windows program runs here"
    else
      arch=x86_64
      arch_reason="32-bit programs do not run here ($why)"
    fi
  fi
  export QUORVEL_ARCH=$arch QUORVEL_ARCH_REASON=$arch_reason
  if [ "$arch" = i686 ]; then
    triple=i686-w64-mingw32
    build_dir=${QUORVEL_BUILD_DIR:-$top/build}
  else
    triple=x86_64-w64-mingw32
    build_dir=${QUORVEL_BUILD_DIR:-$top/build-x86_64}
  fi
  toolchain=$top/cmake/mingw-$arch.cmake
}

# probe_32bit: runs a tiny 32-bit Windows program under Wine's 32-bit loader in a prefix
# of its own; succeeds when it ran and returned its exit code, else prints why not.
probe_32bit() {
  local loader probe=$cache_dir/probe32 out rc
  loader=$("$top/cmake/wine-loader" i686) || { echo "no 32-bit Wine loader"; return 1; }
  mkdir -p "$probe"
  if [ ! -f "$probe/probe.exe" ]; then
    printf 'int main(void) { return 32; }\n' > "$probe/probe.c"
    i686-w64-mingw32-gcc-posix -o "$probe/probe.exe" "$probe/probe.c" 2>/dev/null ||
      { echo "the 32-bit compiler failed"; return 1; }
  fi
  out=$(WINEPREFIX=$probe/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        "$loader" "$probe/probe.exe" 2>&1 </dev/null)
  rc=$?
  [ $rc -eq 32 ] && return 0
  out=$(printf '%s' "$out" | grep -m1 -i -E 'format error|error|cannot|not found' || true)
  if [ -n "$out" ]; then
    echo "the 32-bit Wine loader fails with \"${out##*: }\""
  else
    echo "the 32-bit Wine loader gave exit code $rc"
  fi
  return 1
}

# Stages of a test run. Every stage runs whatever became of the others, and the run names
# at its end each stage that failed and each test in it. The results go to the file
# QUORVEL_TEST_RESULTS, which the outermost script makes (begin_stages), so that
# scripts/native-test run by scripts/test adds its stages to the same list; a line
# "passed<TAB>stage" or "FAILED<TAB>stage", then the stage's details indented.
begin_stages() {
  stages_owner=
  if [ -z "${QUORVEL_TEST_RESULTS:-}" ]; then
    QUORVEL_TEST_RESULTS=$(mktemp "${TMPDIR:-/tmp}/quorvel-stages.XXXXXX")
    export QUORVEL_TEST_RESULTS
    stages_owner=1
  fi
  stages_from=$(($(wc -l < "$QUORVEL_TEST_RESULTS") + 1))
}

# failed_stages_since LINE: whether a stage recorded from that line of the results on
# failed.
failed_stages_since() {
  tail -n "+$1" "$QUORVEL_TEST_RESULTS" | grep -q '^FAILED'
}

# run_stage NAME COMMAND...: runs the command and records whether it passed.
run_stage() {
  local name=$1 status=0
  shift
  echo "test: -- $name"
  "$@" || status=$?
  # Ctrl+C or a kill ends the run; it is no failure of the stage.
  if [ $status -eq 130 ] || [ $status -eq 143 ]; then
    exit $status
  fi
  record_stage $status "$name"
  return 0
}

# record_stage STATUS NAME [DETAIL]: a stage's result, with an optional detail text.
record_stage() {
  if [ "$1" -eq 0 ]; then
    printf 'passed\t%s\n' "$2" >> "$QUORVEL_TEST_RESULTS"
  else
    printf 'FAILED\t%s\n' "$2" >> "$QUORVEL_TEST_RESULTS"
    [ -z "${3:-}" ] || printf '%s\n' "$3" >> "$QUORVEL_TEST_RESULTS"
  fi
}

# ctest_stage NAME TESTDIR [CTEST OPTIONS]: the tests of a build folder as one stage, run
# through the command in the array ctest_wrapper when there is one (xvfb-run). When it
# fails, the failed entries and the cases inside them are its details. A folder that the
# build never configured is a failure of its own.
ctest_stage() {
  local name=$1 dir=$2 status=0 results log
  shift 2
  echo "test: -- $name"
  if [ ! -f "$dir/CTestTestfile.cmake" ]; then
    record_stage 1 "$name" "    the tests were not built (no $dir/CTestTestfile.cmake)"
    return 0
  fi
  results=$dir/Testing/results.xml
  log=$dir/Testing/ctest-output.log
  mkdir -p "$dir/Testing"
  rm -f "$results"
  # The whole output of a failed test is kept (CTest cuts it at 300 KB by default), so
  # that the failures named at the end of a long test program are in the results. The
  # console's copy gives each failed entry's reason (a time limit, a crash).
  { ${ctest_wrapper[@]+"${ctest_wrapper[@]}"} ctest --test-dir "$dir" --output-on-failure \
      --test-output-size-failed 100000000 --output-junit "$results" "$@" 2>&1 &&
      echo 0 > "$log.status" || echo $? > "$log.status"
  } | tee "$log"
  status=$(cat "$log.status")
  if [ $status -eq 130 ] || [ $status -eq 143 ]; then
    exit $status
  fi
  if [ $status -ne 0 ]; then
    record_stage $status "$name" "$(python3 "$top/scripts/test-failures.py" "$results" "$log" 2>&1)"
  else
    record_stage 0 "$name"
  fi
}

# end_stages: in the script that began the stages, prints each stage's result and fails
# when any stage failed; elsewhere, fails when a stage of this script failed.
end_stages() {
  local failed=0
  failed_stages_since "$stages_from" && failed=1
  if [ -n "$stages_owner" ]; then
    echo
    echo "test: the stages of this run:"
    sed 's/^passed\t/  passed: /; s/^FAILED\t/  FAILED: /' "$QUORVEL_TEST_RESULTS"
    rm -f "$QUORVEL_TEST_RESULTS"
  fi
  return $failed
}
