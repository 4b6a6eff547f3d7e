#!/usr/bin/env bash
# The tool at each vector level writes the same bytes and prints the same
# statistics: encode (plain and --optimise), every dump and both decoders on
# a photograph. --version names the level in use, and a FILAMORPH_CPU that
# names no level warns and runs at the processor's level.
# Usage: cpu_levels_test.sh FILAMORPH_PROGRAM SOURCE_DIR LEVEL...
set -euo pipefail
program=$1
source=$2
shift 2
levels=("$@")
[ "${#levels[@]}" -gt 0 ] || { echo "no level to run at" >&2; exit 1; }
photograph=$source/tests/data/images/a_camera_256x256_8gray.bmp
[ -f "$photograph" ] || { echo "missing test image $photograph" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every output and every statistic of the tool at one level, in $work/LEVEL.
run_at() {
  local out=$work/$1
  mkdir "$out"
  export FILAMORPH_CPU=$1
  local version
  version=$("$program" --version)
  if ! grep -q "^vector level: $1 (the processor has " <<<"$version"; then
    echo "at $1, --version says: $version" >&2
    exit 1
  fi
  "$program" encode "$photograph" "$out/photograph.flm" 2>"$out/encode.txt"
  "$program" encode --optimise "$photograph" "$out/optimised.flm" 2>"$out/optimised.txt"
  for plane in gray edges smoothed depth sparseness; do
    "$program" dump "$plane" "$photograph" "$out/$plane.pgm"
  done
  for table in contours points; do
    "$program" dump "$table" "$photograph" "$out/$table.csv"
  done
  for solver in exact converged; do
    "$program" decode --solver "$solver" "$out/photograph.flm" "$out/$solver.pgm" 2>"$out/$solver.txt"
  done
}

for level in "${levels[@]}"; do run_at "$level"; done
for level in "${levels[@]:1}"; do
  if ! diff -r "$work/${levels[0]}" "$work/$level" >&2; then
    echo "the outputs at $level differ from those at ${levels[0]}" >&2
    exit 1
  fi
done

widest=${levels[-1]}
warning=$(FILAMORPH_CPU=sse9 "$program" --version 2>&1 >/dev/null)
if [ "$warning" != "filamorph: FILAMORPH_CPU=sse9 is not baseline, avx2 or avx512; running at $widest, the widest level of this processor" ]; then
  echo "a bad FILAMORPH_CPU warned: $warning" >&2
  exit 1
fi
FILAMORPH_CPU=sse9 "$program" --version 2>/dev/null | grep -q "^vector level: $widest (the processor has $widest)"
echo "the same bytes at ${levels[*]}"
