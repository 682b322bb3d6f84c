# GLPK for Windows, the fit's integer programs, as a static library from Debian's source of the
# host's GLPK, with its own copies of AMD, COLAMD and zlib (Debian's patches that link the
# system's instead are taken back).
NAME=glpk
SOURCE=glpk
VERSION="$(dpkg-query -W -f='${source:Version}' libglpk-dev)"

build_dependency() {
  local patch
  for patch in no-embedded-suitesparse.patch no-embedded-zlib.patch; do
    if [ -f "debian/patches/$patch" ]; then
      patch -R -p1 <"debian/patches/$patch"
    fi
  done
  autoreconf -fi
  mkdir -p build
  cd build
  # __WOE__ takes GLPK's own Windows code (gmtime_s, strerror_s, the Windows clock and TLS).
  ../configure --host="$HOST" --prefix="$PREFIX" --disable-shared --enable-static \
    CPPFLAGS="-D__WOE__" \
    CC="$HOST-gcc-posix" AR="$HOST-gcc-ar-posix" RANLIB="$HOST-gcc-ranlib-posix"
  # The library and its header only: the solver program and the examples are not needed.
  make -C src -j"$JOBS"
  make -C src install
}
