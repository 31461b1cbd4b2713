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
