# Sourced by the scripts that configure a build:
#   cmake ... "${compiler_cache[@]}"   puts ccache before the compilers
# ccache keeps what it compiled in ~/.cache/quarrivale/ccache, beside the
# project's other caches; paths inside the clone are taken relative to it, so
# a new clone of the same code compiles from the cache.
compiler_cache=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quarrivale/ccache}"
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
    export CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-4G}"
    compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
