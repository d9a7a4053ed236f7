#!/usr/bin/env bash
# Builds the Debian package from a build directory, unpacks it into a scratch root with dpkg -x and
# runs the programs from there: the package must hold the four programs, their man pages, the
# desktop entries and icons, and name its library dependencies.
# usage: package_check.sh <build dir> <cpack>
set -euo pipefail
build=${1:?build directory}
cpack=${2:?cpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && "$cpack" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { tail -20 "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/tovaly_*_amd64.deb)
echo "built $(basename "$deb")"

fail() { echo "package check: $*"; exit 1; }
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/tovaly ./usr/bin/swfplay ./usr/bin/qevpack ./usr/bin/lessonc \
         ./usr/share/man/man1/tovaly.1.gz ./usr/share/man/man1/swfplay.1.gz \
         ./usr/share/man/man1/qevpack.1.gz ./usr/share/man/man1/lessonc.1.gz \
         ./usr/share/applications/tovaly.desktop ./usr/share/applications/swfplay.desktop \
         ./usr/share/icons/hicolor/scalable/apps/tovaly.svg ./usr/share/icons/hicolor/scalable/apps/swfplay.svg \
         ./usr/share/doc/tovaly/copyright ./usr/share/doc/tovaly/changelog.gz; do
  grep -qx -- "$f" <<<"$contents" || fail "$f is missing"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6multimedia6 libmpg123-0 qt6-qpa-plugins; do
  grep -q "$lib" <<<"$depends" || fail "Depends names no $lib: $depends"
done

root="$work/root"
dpkg -x "$deb" "$root"
help=$("$root/usr/bin/swfplay" --help 2>&1) || fail "swfplay --help failed: $help"
grep -q "usage: swfplay" <<<"$help" || fail "swfplay --help printed: $help"
# The reader has no options: it must start and keep running until it is stopped.
set +e
XDG_RUNTIME_DIR=$work HOME=$work timeout 5 "$root/usr/bin/tovaly" >"$work/tovaly.log" 2>&1
rc=$?
set -e
[ $rc -eq 124 ] || { cat "$work/tovaly.log"; fail "tovaly ended with $rc before it was stopped"; }
echo "tovaly and swfplay ran from the unpacked package"
