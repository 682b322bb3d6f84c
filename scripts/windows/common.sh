# Shared by the recipes of scripts/windows/: where the cache is, how a Debian source package is
# fetched, and the stamp that tells a dependency is built. Sourced, never run.
# A recipe sets NAME (its folder under the cache), SOURCE (the Debian source package) and VERSION
# (the version to fetch), and defines build_dependency, which installs into $PREFIX from the
# unpacked source in the current folder.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DEPS="${VARNELO_WINDOWS_DEPS:-$ROOT/build-windows-deps}"
JOBS="${VARNELO_JOBS:-$(nproc)}"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
HOST=x86_64-w64-mingw32

# The Debian archive's deb-src entry for the suites the machine installs from, in the cache's own
# apt folders: the system's apt configuration and lists stay as they are.
apt_source() {
  local package="$1" version="$2" dest="$3"
  local apt="$DEPS/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ]; then
    sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt/sources.list.d/debian-src.sources"
  else
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      >"$apt/sources.list.d/debian-src.list"
  fi
  local opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
  if [ ! -f "$apt/updated" ]; then
    apt-get "${opts[@]}" update
    touch "$apt/updated"
  fi
  rm -rf "$dest"
  mkdir -p "$dest"
  (cd "$dest" && apt-get "${opts[@]}" source "$package=$version")
}

# The stamp holds the version and a hash of the recipe, this file and the toolchain, so a change
# to any of them builds the dependency again.
recipe_stamp() {
  local recipe="$1"
  printf '%s %s\n' "$VERSION" \
    "$(cat "$recipe" "${BASH_SOURCE[0]}" "$TOOLCHAIN" | sha256sum | cut -d' ' -f1)"
}

# Builds the recipe's dependency into $DEPS/$NAME unless its stamp is current.
run_recipe() {
  local recipe="$1"
  local stamp="$DEPS/$NAME/.stamp"
  local want
  want="$(recipe_stamp "$recipe")"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    return 0
  fi
  echo "setup: building $NAME $VERSION for Windows into $DEPS/$NAME" >&2
  PREFIX="$DEPS/$NAME"
  local work="$DEPS/src/$NAME"
  rm -rf "$PREFIX"
  apt_source "$SOURCE" "$VERSION" "$work"
  local dir
  dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)"
  (cd "$dir" && build_dependency)
  echo "$want" >"$stamp"
  # The unpacked source and the build tree are large; the installed folder is what is kept.
  rm -rf "$work"
}
