#!/usr/bin/env bash
# Draws the PNG sizes of the programs' icons from their SVGs (rsvg-convert, Debian
# package librsvg2-bin). Run by hand after an SVG changed; the PNGs are committed,
# so a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/hicolor"
for svg in scalable/apps/*.svg; do
  name=$(basename "$svg" .svg)
  for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
      --output "${size}x${size}/apps/$name.png" "$svg"
  done
done
