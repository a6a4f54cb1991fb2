# Machine-wide caches that outlive a checkout, for the project's scripts, which source this file.
# A fresh clone on a machine that has built the same tree before then fetches and cross-builds
# nothing again. VOXMERE_CACHE_DIR moves them; the default works for root and for other users.
#   - the compiler cache: ccache's own default directory, capped here (see cmake/ccache.cmake);
#   - $voxmere_cache/npm/: the fetched npm packages, one directory per pinned package@version;
#   - $voxmere_cache/windows-deps/: the cross-built Windows libraries, one directory per library
#     and key (scripts/build-windows).
# Every entry is made in a temporary directory beside it and renamed into place once complete, so
# a half-made entry (a run that was stopped) is never taken for a finished one.

voxmere_cache=${VOXMERE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/voxmere}

# Caps ccache's directory at a size that holds every build of a CI run (Release, both sanitizers,
# fuzzing, MinGW and the protos take about 3 GB), unless its owner has chosen a cap already.
limit_compiler_cache() {
  command -v ccache >/dev/null || return 0
  if ccache --show-config 2>/dev/null | grep -q '^(default) max_size '; then
    ccache --max-size=10G >/dev/null
  fi
}

# Makes the cache entry $1 unless it exists: runs the command that follows with CACHE_STAGE naming
# an empty directory to fill, then renames that directory to $1. When another run finished the
# same entry first, its entry is kept: it is as good as ours.
make_cache_entry() {  # entry command...
  local entry=$1
  shift
  [ -d "$entry" ] && return 0
  mkdir -p "$(dirname "$entry")"
  local stage
  stage=$(mktemp -d "$(dirname "$entry")/.making-$(basename "$entry").XXXXXX")
  if ! CACHE_STAGE=$stage "$@"; then
    rm -rf "$stage"
    return 1
  fi
  mv -T "$stage" "$entry" 2>/dev/null || rm -rf "$stage"
  [ -d "$entry" ]
}
