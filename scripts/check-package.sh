#!/usr/bin/env bash
# Builds Fenlo's Debian package from a finished build (nothing is compiled again) and checks
# it: its control fields and files, its desktop entry and metainfo as installed, and lintian,
# which must find no errors (its warnings are listed). The package is left in BUILD/package/.
#   scripts/check-package.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${FENLO_BUILD_DIR:-$root/build}}" && pwd)
out="$build/package"
fail() {
  echo "package: $*"
  exit 1
}

rm -rf "$out/_CPack_Packages" "$out"/fenlo_*.deb "$out/root"
mkdir -p "$out"
(cd "$build" && cpack -G DEB) >"$out/cpack.log" 2>&1 || {
  tail -30 "$out/cpack.log"
  fail "cpack failed"
}
deb=$(ls "$out"/fenlo_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Version)" = "$(sed -n '1s/^fenlo (\([^)]*\)).*/\1/p' "$root/packaging/changelog")" ] ||
  fail "the version is not the changelog's"
# The libraries come from dpkg-shlibdeps; the rest are named by hand.
depends=$(field Depends)
case "$depends" in *libqt6core6*) ;; *) fail "Depends has no libraries from dpkg-shlibdeps" ;; esac
case "$depends" in *libqt6waylandclient6*) ;; *) fail "Depends has not the Wayland module's libraries" ;; esac
# Every package scripts/packages.txt lists for running Fenlo is asked for by the package.
wanted=" $(field Depends), $(field Recommends) "
wanted=$(echo "$wanted" | tr ',|' '  ' | sed 's/([^)]*)//g')
missing=""
for p in $(sed -n '/^# run/,/^# /p' "$root/scripts/packages.txt" | grep -v '^\s*#' | grep -v '^\s*$'); do
  case " $wanted " in *" $p "*) ;; *) missing="$missing $p" ;; esac
done
# dbus-daemon itself comes with the session bus the package recommends.
missing=$(echo "$missing" | tr ' ' '\n' | grep -vx -e dbus -e '' | tr '\n' ' ' || true)
[ -z "$missing" ] ||
  fail "neither Depends nor Recommends names:$missing (add them in packaging/Package.cmake)"

contents=$(dpkg-deb --contents "$deb")
echo "$contents"
expected="./usr/bin/fenlo ./usr/lib/fenlo/fenlo-media-adapter ./usr/lib/fenlo/fenlo-calendar-reader
  ./usr/lib/fenlo/modules/fenlo-wayland.so
  ./usr/share/applications/org.fenlo.Fenlo.desktop
  ./usr/share/metainfo/org.fenlo.Fenlo.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/org.fenlo.Fenlo.svg
  ./usr/share/icons/hicolor/scalable/apps/fenlo-panel-symbolic.svg
  ./usr/share/man/man1/fenlo.1.gz ./usr/share/doc/fenlo/copyright ./usr/share/doc/fenlo/changelog.gz"
for size in 16 22 24 32 48 64 128 256 512; do
  expected="$expected ./usr/share/icons/hicolor/${size}x${size}/apps/org.fenlo.Fenlo.png"
done
for f in $expected; do
  echo "$contents" | awk '{print $NF}' | grep -qx -- "$f" || fail "$f is not in the package"
done
# Nothing belongs to a user other than root, and nothing is writable by others than its owner.
echo "$contents" | awk '$2 != "root/root" || $1 ~ /^.....w|^........w/ {print; bad=1} END {exit bad}' ||
  fail "files above have the wrong owner or permissions"

dpkg-deb -x "$deb" "$out/root"
desktop-file-validate "$out/root/usr/share/applications/org.fenlo.Fenlo.desktop" ||
  fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net --pedantic "$out/root/usr/share/metainfo/org.fenlo.Fenlo.metainfo.xml" ||
  fail "appstreamcli refused the metainfo"

# lintian shows its errors and warnings (not its notes); errors fail.
lintian --fail-on error "$deb" | tee "$out/lintian.log" ||
  fail "lintian found errors"
echo "package: lintian: $(grep -c '^W:' "$out/lintian.log" || true) warnings, no errors"
echo "package: all checks passed"
