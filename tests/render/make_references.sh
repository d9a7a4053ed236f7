#!/bin/sh
# Regenerates the reference pictures in tests/render/reference/ with the reference renderer.
#   tests/render/make_references.sh BUILD_DIR REFRENDER_DIR
# BUILD_DIR holds bin/render_write_movies; REFRENDER_DIR is a set-up copy of the shared
# refrender tool (its setup.sh run). Device text is given Debian's faces that our renderer uses:
# DejaVu Sans for _sans and other names, DejaVu Serif for _serif, AR PL UMing for the Chinese
# faces.
set -eu
build=$1
refrender=$2
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/render_write_movies" "$work" >/dev/null
sans=$(fc-match -f '%{file}' 'DejaVu Sans')
serif=$(fc-match -f '%{file}' 'DejaVu Serif')
song=$(fc-match -f '%{file}' 'AR PL UMing CN')
render() { "$refrender/render.sh" --width 800 --height 600 --load-timeout 90000 "$@"; }
[ -s "$work/batch-none.tsv" ] && render --batch "$work/batch-none.tsv"
[ -s "$work/batch-sans.tsv" ] && render --batch "$work/batch-sans.tsv" --font "$sans" --font "$serif" \
    --default-font "sans=DejaVu Sans" --default-font "serif=DejaVu Serif"
[ -s "$work/batch-song.tsv" ] && render --batch "$work/batch-song.tsv" --font "$song" --font "$sans" \
    --default-font "sans=AR PL UMing CN"
mkdir -p "$here/reference"
cp "$work"/*.png "$here/reference/"
echo "references written to $here/reference"
