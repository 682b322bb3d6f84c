# libcurl for Windows with Schannel for TLS and Windows' own IDN, from Debian's source of the
# host's curl.
NAME=curl
SOURCE=curl
VERSION="$(dpkg-query -W -f='${source:Version}' libcurl4-openssl-dev)"

build_dependency() {
  # Debian's patches that rename the library for its GnuTLS and NSS flavours are taken back, as
  # its own rules do for the OpenSSL flavour.
  local patch
  for patch in 99_nss.patch 90_gnutls.patch; do
    if [ -f "debian/patches/$patch" ]; then
      patch -R -p1 <"debian/patches/$patch"
    fi
  done
  autoreconf -fi
  mkdir -p build
  cd build
  ../configure --host="$HOST" --prefix="$PREFIX" --enable-shared --disable-static \
    --with-schannel --with-winidn --without-zlib --without-brotli --without-zstd \
    --without-libpsl --without-nghttp2 --without-libssh2 --without-librtmp --without-libgsasl \
    --disable-ldap --disable-ldaps --disable-manual --disable-docs \
    CC="$HOST-gcc-posix" AR="$HOST-gcc-ar-posix" RANLIB="$HOST-gcc-ranlib-posix"
  make -j"$JOBS"
  make install
}
