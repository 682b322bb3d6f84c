# cpp-httplib as one header, for the tests' local HTTP servers: Debian's package ships it split
# and compiled for the host, so the Windows build takes the header from its source package.
NAME=httplib
SOURCE=cpp-httplib
VERSION="$(dpkg-query -W -f='${source:Version}' libcpp-httplib-dev)"

build_dependency() {
  mkdir -p "$PREFIX/include"
  cp httplib.h "$PREFIX/include/httplib.h"
}
