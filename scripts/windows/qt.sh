# Qt's base modules for Windows: Core, Gui, Widgets and Test (with the windows and offscreen
# platforms and the image plugins), from Debian's source of the host's Qt, whose tools (moc, rcc,
# uic) serve the cross build. Modules the program does not use are left out to save build time.
NAME=qt
SOURCE=qt6-base
VERSION="$(dpkg-query -W -f='${source:Version}' qt6-base-dev)"

build_dependency() {
  mkdir -p build
  cd build
  ../configure -prefix "$PREFIX" -xplatform win32-g++ -qt-host-path /usr -release -shared \
    -no-opengl -no-openssl -schannel -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre \
    -qt-harfbuzz -qt-freetype -no-feature-sql -no-feature-tabletevent \
    -no-feature-network -no-feature-concurrent -no-feature-xml -no-feature-printsupport \
    -nomake examples -nomake tests -- \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  cmake --build . --parallel "$JOBS"
  cmake --install .
}
