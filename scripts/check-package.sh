#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks Fenlo's Debian package: its control fields and files, its licence and machine-readable
# copyright, its desktop entry and metainfo as installed, and lintian, which must find no errors
# and none of its hardening tags (its warnings are listed). Then the build is packed twice (no
# compiling, only cpack) and the two packings must be the same bytes.
#   scripts/check-package.sh PACKAGE.deb [build folder]   checks that package as it is
#   scripts/check-package.sh [build folder]               packs the build into BUILD/package/ first
# The packings are made from the build folder given, else from the one the package lies in
# (BUILD/package/); a package with no build beside it is checked without them, as said.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fail() {
  echo "package: $*"
  exit 1
}

case "${1:-}" in *.deb) [ -f "$1" ] || fail "no package at $1" ;; esac
if [ $# -ge 1 ] && [ -f "$1" ]; then
  deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  case "$deb" in *.deb) ;; *) fail "$1 is not a .deb" ;; esac
  build=""
  if [ -n "${2:-}" ]; then
    build=$(cd "$2" && pwd)
  elif [ -f "$(dirname "$deb")/../CPackConfig.cmake" ]; then
    build=$(cd "$(dirname "$deb")/.." && pwd)
  fi
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  packed=""
else
  build=$(cd "${1:-${FENLO_BUILD_DIR:-$root/build}}" && pwd)
  out="$build/package"
  rm -rf "$out/_CPack_Packages" "$out"/fenlo_*.deb "$out/root"
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB) >"$out/cpack.log" 2>&1 || {
    tail -30 "$out/cpack.log"
    fail "cpack failed"
  }
  deb=$(ls "$out"/fenlo_*.deb)
  packed="$deb"
fi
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

# The countdown's chime alone needs the sound library, its backend and the sound theme; the
# library is opened on the first ring, so they are recommended, not required.
for p in libcanberra0 libcanberra-pulse sound-theme-freedesktop; do
  case ", $depends," in *", $p"[\ ,]*) fail "$p is in Depends; only the chime needs it" ;; esac
  case ", $(field Recommends)," in *", $p"[\ ,]*) ;; *) fail "$p is not in Recommends" ;; esac
done

contents=$(dpkg-deb --contents "$deb")
echo "$contents"
expected="./usr/bin/fenlo ./usr/lib/fenlo/fenlo-media-adapter ./usr/lib/fenlo/fenlo-calendar-reader
  ./usr/lib/fenlo/modules/fenlo-wayland.so
  ./usr/share/applications/org.fenlo.Fenlo.desktop
  ./usr/share/metainfo/org.fenlo.Fenlo.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/org.fenlo.Fenlo.svg
  ./usr/share/icons/hicolor/scalable/apps/fenlo-panel-symbolic.svg
  ./usr/share/man/man1/fenlo.1.gz ./usr/share/doc/fenlo/copyright ./usr/share/doc/fenlo/changelog.gz
  ./usr/share/lintian/overrides/fenlo
  ./usr/share/gnome-shell/extensions/fenlo@fenlo.org/metadata.json
  ./usr/share/gnome-shell/extensions/fenlo@fenlo.org/extension.js
  ./usr/share/gnome-shell/extensions/fenlo@fenlo.org/core.js"
for size in 16 22 24 32 48 64 128 256 512; do
  expected="$expected ./usr/share/icons/hicolor/${size}x${size}/apps/org.fenlo.Fenlo.png"
done
for f in $expected; do
  echo "$contents" | awk '{print $NF}' | grep -qx -- "$f" || fail "$f is not in the package"
done
# Nothing belongs to a user other than root, and nothing is writable by others than its owner.
echo "$contents" | awk '$2 != "root/root" || $1 ~ /^.....w|^........w/ {print; bad=1} END {exit bad}' ||
  fail "files above have the wrong owner or permissions"

# Every member is dated alike (SOURCE_DATE_EPOCH), so that packing again changes nothing.
dates=$(echo "$contents" | awk '{print $4, $5}' | sort -u)
[ "$(echo "$dates" | wc -l)" = 1 ] || fail "the files are not all dated alike: $(echo "$dates" | tr '\n' ' ')"

dpkg-deb -x "$deb" "$out/root"
# Every program and module is hardened as dpkg-buildflags asks: a read-only relocation table,
# every symbol bound at start, and the stack protector.
for elf in usr/bin/fenlo usr/lib/fenlo/fenlo-media-adapter usr/lib/fenlo/fenlo-calendar-reader \
  usr/lib/fenlo/modules/fenlo-wayland.so; do
  headers=$(readelf -lW "$out/root/$elf")
  dynamic=$(readelf -dW "$out/root/$elf")
  symbols=$(readelf --dyn-syms -W "$out/root/$elf")
  grep -q GNU_RELRO <<<"$headers" || fail "$elf has no RELRO"
  grep -qE '\(FLAGS\) +BIND_NOW|\(BIND_NOW\)' <<<"$dynamic" || fail "$elf is not bound at start"
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$elf has no stack protector"
done
# The licence: GPL-3.0-or-later, its text beside the sources, and the package's copyright in
# the machine-readable format, with a paragraph for each protocol description code is made from.
if [ -f /usr/share/common-licenses/GPL-3 ]; then
  cmp -s "$root/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL-3 text"
else
  grep -q "GNU GENERAL PUBLIC LICENSE" "$root/LICENSE" || fail "no licence text in LICENSE"
fi
copyright="$out/root/usr/share/doc/fenlo/copyright"
[ -f "$copyright" ] || fail "no copyright file"
head -1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"
awk '/^Files: \*$/ {all=1; next} all && /^License: / {print $2; exit}' "$copyright" | grep -qx "GPL-3+" ||
  fail "the copyright file does not put Files: * under GPL-3+"
for xml in $(cd "$root" && grep -rl "<protocol" --include=*.xml src tests | sort); do
  grep -qx "Files: $xml" "$copyright" || fail "the copyright file has no paragraph for $xml"
  holder=$(sed -n 's/^ *Copyright © *//p' "$root/$xml" | head -1)
  grep -A1 -x "Files: $xml" "$copyright" | grep -qF "$holder" ||
    fail "the copyright file does not name $holder for $xml"
done

# The GNOME Shell extension: its metadata names the shells its flavour was tested or parsed
# against (GNOME 43-44 for the script flavour, 45-47 for the module flavour) and lets in the
# packaged program only.
extension="$out/root/usr/share/gnome-shell/extensions/fenlo@fenlo.org"
versions='["43", "44"]'
grep -q '^export default class' "$extension/extension.js" && versions='["45", "46", "47"]'
python3 - "$extension/metadata.json" "$versions" <<'EOF' || fail "the GNOME Shell extension's metadata.json is not as it should be"
import json, sys
metadata = json.load(open(sys.argv[1], encoding="utf-8"))
wanted = {"uuid": "fenlo@fenlo.org", "name": "Fenlo", "shell-version": json.loads(sys.argv[2]),
          "fenlo-executable": "/usr/bin/fenlo"}
wrong = {key: metadata.get(key) for key, value in wanted.items() if metadata.get(key) != value}
if wrong:
    sys.exit(f"metadata.json has {wrong}, not {wanted}")
EOF

desktop-file-validate "$out/root/usr/share/applications/org.fenlo.Fenlo.desktop" ||
  fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net --pedantic "$out/root/usr/share/metainfo/org.fenlo.Fenlo.metainfo.xml" ||
  fail "appstreamcli refused the metainfo"

# lintian shows its errors and warnings (not its notes); errors fail, and so does any of its
# hardening tags (notes among them), which the build's dpkg-buildflags should have answered.
# Overridden tags are listed as well (packaging/lintian-overrides says why each one is).
lintian --display-info --show-overrides --fail-on error "$deb" >"$out/lintian.log" || {
  cat "$out/lintian.log"
  fail "lintian found errors"
}
grep -E '^(E|W|O):' "$out/lintian.log" || true
if grep -E '^[EWI]: .* hardening-' "$out/lintian.log"; then
  fail "lintian finds the binaries not hardened"
fi
echo "package: lintian: $(grep -c '^W:' "$out/lintian.log" || true) warnings, no errors, no hardening tags"

# Packed twice from one build, the package is the same bytes.
if [ -z "$build" ]; then
  echo "package: no build beside $deb: the packings were not compared"
else
  again=$(mktemp -d "$build/.repack.XXXXXX")
  packings=()
  [ -n "$packed" ] && packings+=("$packed")
  for n in 1 2; do
    [ ${#packings[@]} -ge 2 ] && break
    (cd "$build" && cpack -G DEB -B "$again/$n") >"$again/cpack-$n.log" 2>&1 || {
      tail -30 "$again/cpack-$n.log"
      rm -rf "$again"
      fail "cpack failed"
    }
    packings+=("$(ls "$again/$n"/fenlo_*.deb)")
  done
  if ! cmp "${packings[0]}" "${packings[1]}"; then
    diff <(dpkg-deb --contents "${packings[0]}") <(dpkg-deb --contents "${packings[1]}") || true
    rm -rf "$again"
    fail "two packings of one build differ"
  fi
  sum=$(sha256sum <"${packings[0]}")
  rm -rf "$again"
  echo "package: two packings of $build are the same bytes (sha256 ${sum:0:16}…)"
fi
echo "package: all checks passed"
