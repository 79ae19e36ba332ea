#!/usr/bin/env bash
# End-to-end stage of the balance lab: plays the four demo levels with every bot on a few
# seeds and makes the balance report from the results, then checks the page and its plots.
# usage: scripts/lab_e2e.sh ORVAN_BINARY OUT_DIR
# Exits 77 (a skipped test) when matplotlib is missing, after the lab itself has been checked.
set -euo pipefail
bin=${1:?orvan binary}
out=${2:?results folder}
here=$(cd "$(dirname "$0")" && pwd)
levels=(Orvan_Demo_FixedPath Orvan_Demo_Maze Orvan_Demo_Maze_Loop Orvan_Demo_Maze_Terrain)
bots=(none novice auto)

rm -rf "$out"
"$bin" lab "${levels[@]}" --seeds 1-3 --bots "$(IFS=,; echo "${bots[*]}")" --jobs 4 --out "$out"
for l in "${levels[@]}"; do
  for b in "${bots[@]}"; do
    n=$(grep -c '"result":"\(won\|lost\)"' "$out/$l.$b.jsonl" || true)
    [ "$n" = 3 ] || { echo "FAIL: $out/$l.$b.jsonl holds $n finished runs, not 3" >&2; exit 1; }
  done
done

# The report needs Debian's python3-matplotlib; another python3 on the PATH may lack it.
python=""
for p in /usr/bin/python3 python3; do
  if command -v "$p" >/dev/null && "$p" -c 'import matplotlib' 2>/dev/null; then python=$p; break; fi
done
if [ -z "$python" ]; then
  echo "SKIPPED: the balance report needs python3-matplotlib (scripts/install-deps.sh installs it)"
  exit 77
fi

"$python" "$here/lab_report.py" "$out"
page="$out/report/index.html"
[ -s "$page" ] || { echo "FAIL: no report page at $page" >&2; exit 1; }
for png in win_rate life leaks resources towers lost_in_wave; do
  f="$out/report/$png.png"
  [ "$(head -c 8 "$f" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "FAIL: $f is not a PNG" >&2; exit 1; }
  grep -q "src='$png.png'" "$page" || { echo "FAIL: the page does not show $png.png" >&2; exit 1; }
done
for l in "${levels[@]}"; do
  for b in "${bots[@]}"; do
    grep -q "<td class='l'>$l</td><td class='l'>$b</td><td>3</td>" "$page" || { echo "FAIL: no row for $l / $b in $page" >&2; exit 1; }
  done
done
echo "balance report for ${#levels[@]} levels x ${#bots[@]} bots x 3 seeds: $page"
