#!/usr/bin/env bash
# Builds the suite, makes a demo BBS site in demo-site/, runs the rotation
# engine there three times (as three calls of a BBS event on nodes 1, 2 and
# 1 again) and shows what it rotated: the activity log and which screen each
# destination now holds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
build=${KALIVEN_BUILD_DIR:-build}  # another build folder may be named, e.g. for a check
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$jobs" --target kaliven morvdata kaliven-demo-site >/dev/null

site=$PWD/demo-site
rm -rf "$site"
mkdir -p "$site/screens" "$site/display"
cp demo/screens/* "$site/screens/"
# D: is the site folder, so its paths fit the editor's fields (D:\DISPLAY).
printf 'LOG ON\r\nPASSES 3\r\nDRIVE D: %s\r\n' "$site" >"$site/KALIVEN.CFG"

echo "== The demo site: $site"
echo "== Rotation sets written to its database:"
"$build/bin/kaliven-demo-site" "$site"

# Which source screen a destination holds now (the engine copies text lines,
# so compare after the copy rules: CR LF line ends).
holder() {
  local dest=$1 source
  [ -f "$dest" ] || { echo "(nothing yet)"; return; }
  for source in "$site"/screens/*; do
    if cmp -s "$dest" "$source"; then basename "$source"; return; fi
  done
  echo "(unknown)"
}

kaliven=$PWD/$build/bin/kaliven
run=0
for node in 1 2 1; do
  run=$((run + 1))
  echo
  echo "== Run $run: kaliven on node $node"
  (cd "$site" && MORVNODE=$node "$kaliven" >"$site/run$run.out" 2>&1) || {
    echo "kaliven ended with exit code $?" >&2
  }
  sed 's/^/   | /' "$site/run$run.out"
  for dest in LOGON.ANS NEWS.BBS DAYS.BBS; do
    printf '   %-10s now shows %s\n' "$dest" "$(holder "$site/display/$dest")"
  done
done

echo
echo "== Activity log of node 1 (MORVLOG.001):"
sed 's/\r$//; s/^/   | /' "$site/MORVLOG.001"
echo
echo "== The destination screens are in $site/display/"
echo "== To see and change the sets in the editor (Esc leaves it):"
echo "   cd $site && MORVNODE=9 $PWD/$build/bin/morvdata"
