#!/bin/sh
# Writes the peer metafiles of the CGM kit tests into the folder $1, made by
# GNU plotutils from the same drawings: binary and clear-text CGM (version 3
# by default, version 1 with CGM_MAX_VERSION=1), SVG of the same input, and a
# two-picture file from two inputs. Both build trees run it at build time.
set -e
out="$1"
mkdir -p "$out"
cd "$out"
if ! command -v plot >/dev/null 2>&1; then
  echo "plotutils not installed" > missing.txt
  exit 0
fi
rm -f missing.txt
cat > shapes.pic <<'PIC'
.PS
line from (0,0) to (1,2) then to (2,1)
box at (3,3) wid 1 ht 0.5
circle at (1,1) rad 0.5
line from (0,3) to (1,3.5)
spline from (0,0) to (1,1) then to (2,0) then to (3,1)
arc from (2,0) to (3,1)
ellipse at (0,2)
"Hi" at (1,3)
.PE
PIC
pic2plot -T meta shapes.pic > shapes.meta
# Clockwise and counter-clockwise arcs, and filled shapes: the rounded box is
# a figure of arcs and lines in version 3, a polygon in version 1.
cat > figures.pic <<'PIC'
.PS
arc cw from (0,0) to (1,1)
arc from (2,0) to (3,1)
arc cw from (4,1) to (5,0) rad 0.8
box at (3,3) wid 1 ht 0.5 fill 0.5
box at (1,4) wid 1.5 ht 1 rad 0.2 fill 0.7
box at (4,4.5) wid 1 ht 1.2 rad 0.4 fill 0.2
.PE
PIC
pic2plot -T meta figures.pic > figures.meta
printf '0 0\n1 1\n2 0.5\n3 2\n4 1.5\n' > data.txt
graph -T meta -m 1 -S 3 data.txt > graph.meta
for d in shapes graph figures; do
  plot -T cgm $d.meta > $d.bin.cgm
  CGM_ENCODING=clear_text plot -T cgm $d.meta > $d.clear.cgm
  CGM_MAX_VERSION=1 plot -T cgm $d.meta > $d.v1bin.cgm
  CGM_MAX_VERSION=1 CGM_ENCODING=clear_text plot -T cgm $d.meta > $d.v1clear.cgm
  plot -T svg $d.meta > $d.svg
done
plot -T cgm shapes.meta graph.meta > two.bin.cgm
CGM_ENCODING=clear_text plot -T cgm shapes.meta graph.meta > two.clear.cgm
