#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a user gets: the layout, the menu
# entry, the icons, the AppStream data, and the data folder that an installed varnelo-cli fills.
#   install_test.sh CMAKE BUILD_DIR APP_ID WITH_GUI RUNTIME_FILE...
set -euo pipefail
cmake=$1 build=$2 id=$3 gui=$4
shift 4

tmp=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
check() { "$@" || fail "$*"; }

DESTDIR="$tmp/root" "$cmake" --install "$build" --prefix /usr >/dev/null
usr=$tmp/root/usr

# Executables, and nothing else in bin/.
expected_bin="varnelo-cli"
[ "$gui" = 1 ] && expected_bin="varnelo varnelo-cli"
check [ "$(cd "$usr/bin" && echo *)" = "$expected_bin" ]
for exe in $expected_bin; do
  check [ -x "$usr/bin/$exe" ]
  if readelf -d "$usr/bin/$exe" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$exe still points into the build tree"
  fi
done

# The shipped runtime files, as the build lays them beside its executables.
share=$usr/share/varnelo
for f in "$@"; do
  n=$(basename "$f")
  check [ -e "$share/$n" ]
  diff -r "$f" "$share/$n" >/dev/null || fail "$share/$n differs from $f"
done
check [ -f "$share/Kyoshin.ini" ]

# Menu entry.
desktop=$usr/share/applications/$id.desktop
# Hints count too: without a main category, say, menus file the entry under "Other".
desktop-file-validate "$desktop" >"$tmp/desktop.txt" 2>&1 || true
[ ! -s "$tmp/desktop.txt" ] || fail "desktop-file-validate: $(cat "$tmp/desktop.txt")"
check grep -qx "Exec=varnelo" "$desktop"
check grep -qx "Icon=$id" "$desktop"
check grep -q "^Name\[ja\]=" "$desktop"

# Icons, each the size its folder says.
for n in 16 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${n}x${n}/apps/$id.png
  file -b "$png" | grep -q "^PNG image data, $n x $n," || fail "$png: $(file -b "$png")"
done
svg=$usr/share/icons/hicolor/scalable/apps/$id.svg
file -b "$svg" | grep -q "SVG" || fail "$svg: $(file -b "$svg")"

# AppStream data, pointing at the installed menu entry.
metainfo=$usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo" >"$tmp/validate.txt" 2>&1 ||
  fail "appstreamcli validate: $(cat "$tmp/validate.txt")"
check grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"

# varnelo-cli LOGFILE HOME ARGS...: runs the installed program as a user with that home.
cli() {
  local log=$1 home=$2
  shift 2
  set +e
  env -u XDG_DATA_HOME HOME="$home" "$usr/bin/varnelo-cli" "$@" >"$log" 2>&1
  local rc=$?
  set -e
  return $rc
}

# A new user: --help names the data folder without making it; a run fills it from share/.
home=$tmp/home
mkdir "$home"
data=$home/.local/share/varnelo
check cli "$tmp/help.txt" "$home" --help
check grep -qx "program folder: $data" "$tmp/help.txt"
check [ ! -e "$data" ]
if cli "$tmp/run1.txt" "$home" resume; then fail "resume without a work file succeeded"; fi
check grep -q "Kansokuten.tmp ファイルがありません" "$tmp/run1.txt"
diff -r "$share" "$data" >/dev/null || fail "the data folder differs from $share"

# The user's own files stay; missing ones come back.
echo "the user's own" >"$data/Kyoshin.ini"
rm "$data/AddressToAreaCode.txt"
cli "$tmp/run2.txt" "$home" resume || true
check [ "$(cat "$data/Kyoshin.ini")" = "the user's own" ]
check cmp -s "$share/AddressToAreaCode.txt" "$data/AddressToAreaCode.txt"

# --dir wins: nothing is copied into it, and no data folder is made.
home2=$tmp/home2 chosen=$tmp/chosen
mkdir "$home2" "$chosen"
cli "$tmp/run3.txt" "$home2" --dir "$chosen" resume || true
check grep -q "Kansokuten.tmp ファイルがありません" "$tmp/run3.txt"
check [ -z "$(ls -A "$chosen")" ]
check [ ! -e "$home2/.local" ]

# The tree can move: the shipped files are found beside the moved executable.
mv "$tmp/root/usr" "$tmp/moved"
usr=$tmp/moved
home3=$tmp/home3
mkdir "$home3"
cli "$tmp/run4.txt" "$home3" resume || true
diff -r "$usr/share/varnelo" "$home3/.local/share/varnelo" >/dev/null ||
  fail "the moved tree did not fill the data folder"

# A portable copy keeps its files beside the executable.
portable=$tmp/portable
mkdir "$portable"
cp "$usr/bin/varnelo-cli" "$usr/share/varnelo/Kyoshin.ini" "$portable/"
env -u XDG_DATA_HOME HOME="$tmp/home4" "$portable/varnelo-cli" --help >"$tmp/help4.txt"
check grep -qx "program folder: $portable" "$tmp/help4.txt"

echo "install test passed"
