#!/usr/bin/python3
"""The balance report: reads what `orvan lab` wrote and makes an HTML page with plots.

    scripts/lab_report.py DIR [--out REPORT_DIR]

DIR is the lab's results folder (its lab.json names the run sets of the last lab run there);
the page and its PNG plots go to DIR/report unless --out says otherwise. Plots: win rate per
level and bot, life after each wave (median and spread), creeps leaked per wave, resources
after each wave, towers chosen, and the wave in which lost runs were lost.

Needs matplotlib: Debian's python3-matplotlib (scripts/install-deps.sh installs it), run with
Debian's /usr/bin/python3.
"""

import argparse
import html
import json
import math
import os
import statistics
import sys

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.stderr.write(
        "lab_report: matplotlib is missing. Install Debian's python3-matplotlib "
        "(scripts/install-deps.sh does) and run this script with /usr/bin/python3.\n"
    )
    sys.exit(3)

BOT_COLOURS = {"none": "#9e9e9e", "novice": "#f28e2b", "auto": "#4e79a7", "builder": "#59a14f"}
OTHER_COLOURS = ["#e15759", "#76b7b2", "#edc948", "#b07aa1", "#ff9da7", "#9c755f"]
TOWER_COLOURS = ["#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f", "#edc948", "#b07aa1", "#ff9da7",
                 "#9c755f", "#bab0ac"]


def load(folder):
    """Run records grouped by level and bot, in the order the lab ran them, and the manifest."""
    manifest_path = os.path.join(folder, "lab.json")
    manifest = {}
    files = []
    if os.path.isfile(manifest_path):
        with open(manifest_path, encoding="utf-8") as f:
            manifest = json.load(f)
        files = [s["file"] for s in manifest.get("sets", [])]
    else:
        files = sorted(n for n in os.listdir(folder) if n.endswith(".jsonl"))
    levels, bots, runs = [], [], {}
    bad = 0
    for name in files:
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if not line:
                    continue
                try:
                    r = json.loads(line)
                except ValueError:
                    bad += 1  # a line cut short (a lab killed outright)
                    continue
                level, bot = short_level(r.get("level", "?")), r.get("bot", "?")
                if level not in levels:
                    levels.append(level)
                if bot not in bots:
                    bots.append(bot)
                runs.setdefault((level, bot), []).append(r)
    return manifest, levels, bots, runs, bad


def short_level(level):
    base = os.path.basename(level)
    return base[:-5] if base.endswith(".json") else base


def colour(bot, bots):
    if bot in BOT_COLOURS:
        return BOT_COLOURS[bot]
    return OTHER_COLOURS[bots.index(bot) % len(OTHER_COLOURS)]


def finished(rs):
    return [r for r in rs if r.get("result") in ("won", "lost", "timeout")]


def wave_count(rs):
    return max([r.get("waveTotal", 0) for r in rs] + [len(r.get("waves", [])) for r in rs] + [0])


def percentile(values, q):
    if not values:
        return float("nan")
    v = sorted(values)
    k = (len(v) - 1) * q
    lo, hi = math.floor(k), math.ceil(k)
    return v[lo] + (v[hi] - v[lo]) * (k - lo)


def life_after(r, w):
    """Life after wave w (1-based): as recorded when it cleared; 0 once the run was lost."""
    waves = r.get("waves", [])
    if w <= len(waves) and waves[w - 1].get("life") is not None:
        return waves[w - 1]["life"]
    if r.get("result") == "lost":
        return 0
    return None


def rsc_after(r, w, k=0):
    waves = r.get("waves", [])
    if w <= len(waves) and waves[w - 1].get("rsc"):
        rsc = waves[w - 1]["rsc"]
        return rsc[k] if k < len(rsc) else None
    return None


def leaked_in(r, w):
    waves = r.get("waves", [])
    if w <= len(waves) and waves[w - 1].get("started") is not None:
        return waves[w - 1].get("leaked", 0)
    return None


def grid(n):
    cols = 1 if n == 1 else 2
    rows = (n + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(6.4 * cols, 3.9 * rows), squeeze=False)
    flat = [a for row in axes for a in row]
    for a in flat[n:]:
        a.set_visible(False)
    return fig, flat[:n]


def save(fig, out, name):
    fig.tight_layout()
    path = os.path.join(out, name)
    fig.savefig(path, dpi=100)
    plt.close(fig)
    return name


def plot_win_rate(levels, bots, runs, out):
    fig, ax = plt.subplots(figsize=(max(6.4, 2.2 * len(levels) + 1.5), 4.2))
    width = 0.8 / max(1, len(bots))
    for b, bot in enumerate(bots):
        xs, ys = [], []
        for i, level in enumerate(levels):
            rs = finished(runs.get((level, bot), []))
            if not rs:
                continue
            xs.append(i - 0.4 + width * (b + 0.5))
            ys.append(100.0 * sum(r["result"] == "won" for r in rs) / len(rs))
        bars = ax.bar(xs, ys, width * 0.92, label=bot, color=colour(bot, bots))
        for x, y in zip(xs, ys):
            ax.text(x, y + 1.5, f"{y:.0f}%", ha="center", va="bottom", fontsize=8)
    ax.axhspan(25, 75, color="#f28e2b", alpha=0.07, lw=0)
    ax.set_xticks(range(len(levels)))
    ax.set_xticklabels([l.replace("Orvan_Demo_", "") for l in levels])
    ax.set_ylim(0, 112)
    ax.set_ylabel("runs won (%)")
    ax.set_title("Win rate per level and bot (shaded: 25-75%)")
    ax.legend(loc="upper left", bbox_to_anchor=(1.0, 1.0), fontsize=8)
    ax.grid(axis="y", alpha=0.3)
    return save(fig, out, "win_rate.png")


def plot_bands(levels, bots, runs, out, name, title, ylabel, value):
    """Per level: for each bot, the median over runs of value(run, wave) with the 10-90% and
    25-75% spread around it."""
    fig, axes = grid(len(levels))
    for ax, level in zip(axes, levels):
        n = wave_count([r for b in bots for r in runs.get((level, b), [])])
        waves = list(range(1, n + 1))
        for bot in bots:
            rs = finished(runs.get((level, bot), []))
            if not rs:
                continue
            med, p10, p90, p25, p75, xs = [], [], [], [], [], []
            for w in waves:
                vals = [v for v in (value(r, w) for r in rs) if v is not None]
                if not vals:
                    continue
                xs.append(w)
                med.append(statistics.median(vals))
                p10.append(percentile(vals, 0.1))
                p90.append(percentile(vals, 0.9))
                p25.append(percentile(vals, 0.25))
                p75.append(percentile(vals, 0.75))
            c = colour(bot, bots)
            ax.fill_between(xs, p10, p90, color=c, alpha=0.12, lw=0)
            ax.fill_between(xs, p25, p75, color=c, alpha=0.25, lw=0)
            ax.plot(xs, med, marker="o", ms=3, color=c, label=bot)
        ax.set_title(level, fontsize=10)
        ax.set_xlabel("wave")
        ax.set_ylabel(ylabel)
        ax.set_xticks(waves)
        ax.set_ylim(bottom=0)
        ax.grid(alpha=0.3)
        ax.legend(fontsize=8)
    fig.suptitle(title)
    return save(fig, out, name)


def plot_wave_bars(levels, bots, runs, out, name, title, ylabel, value):
    """Per level: one bar per bot and wave, value(runs, wave) or None for no bar."""
    fig, axes = grid(len(levels))
    for ax, level in zip(axes, levels):
        n = wave_count([r for b in bots for r in runs.get((level, b), [])])
        width = 0.8 / max(1, len(bots))
        for b, bot in enumerate(bots):
            rs = finished(runs.get((level, bot), []))
            if not rs:
                continue
            xs, ys = [], []
            for w in range(1, n + 1):
                v = value(rs, w)
                if v is not None:
                    xs.append(w - 0.4 + width * (b + 0.5))
                    ys.append(v)
            ax.bar(xs, ys, width * 0.92, color=colour(bot, bots), label=bot)
        ax.set_title(level, fontsize=10)
        ax.set_xlabel("wave")
        ax.set_ylabel(ylabel)
        ax.set_xticks(range(1, n + 1))
        ax.grid(axis="y", alpha=0.3)
        ax.legend(fontsize=8)
    fig.suptitle(title)
    return save(fig, out, name)


def mean_leaks(rs, w):
    vals = [v for v in (leaked_in(r, w) for r in rs) if v is not None]
    return sum(vals) / len(vals) if vals else None


def share_lost_in(rs, w):
    return 100.0 * sum(1 for r in rs if r["result"] == "lost" and r.get("lostInWave") == w) / len(rs)


def tower_names(level, bots, runs):
    names = []
    for bot in bots:
        for r in runs.get((level, bot), []):
            for k in list(r.get("built", {})) + list(r.get("upgraded", {})):
                if k not in names:
                    names.append(k)
    return names


def plot_towers(levels, bots, runs, out):
    fig, axes = grid(len(levels))
    all_names = []
    for level in levels:
        for n in tower_names(level, bots, runs):
            if n not in all_names:
                all_names.append(n)
    tc = {n: TOWER_COLOURS[i % len(TOWER_COLOURS)] for i, n in enumerate(all_names)}
    for ax, level in zip(axes, levels):
        names = tower_names(level, bots, runs)
        labels = []
        bottoms = []
        for bot in bots:
            rs = finished(runs.get((level, bot), []))
            labels.append(bot)
            bottoms.append(0.0)
        x = list(range(len(bots)))
        drawn = set()
        for part, key, hatch in (("built", "built", None), ("upgraded", "upgraded", "//")):
            for name in names:
                heights = []
                for bot in bots:
                    rs = finished(runs.get((level, bot), []))
                    heights.append(sum(r.get(key, {}).get(name, 0) for r in rs) / len(rs) if rs else 0)
                if not any(heights):
                    continue
                label = name if part == "built" else f"{name} upgrades"
                ax.bar(x, heights, 0.6, bottom=bottoms, color=tc[name], hatch=hatch, edgecolor="white",
                       label=label if label not in drawn else None)
                drawn.add(label)
                bottoms = [b + h for b, h in zip(bottoms, heights)]
        ax.set_xticks(x)
        ax.set_xticklabels(labels)
        ax.set_ylabel("towers per run (mean)")
        ax.set_title(level, fontsize=10)
        ax.grid(axis="y", alpha=0.3)
        if drawn:
            ax.legend(fontsize=7, loc="upper left", bbox_to_anchor=(1.0, 1.0))
    fig.suptitle("Towers chosen: built by type, and upgrades (hatched)")
    return save(fig, out, "towers.png")


def summary_rows(levels, bots, runs):
    rows = []
    for level in levels:
        for bot in bots:
            all_rs = runs.get((level, bot), [])
            if not all_rs:
                continue
            rs = finished(all_rs)
            n = len(rs)
            won = [r for r in rs if r["result"] == "won"]
            lost = [r for r in rs if r["result"] == "lost"]
            start = [r.get("startLife", 0) for r in rs]
            lost_life = [r for r in won if r.get("life", 0) < r.get("startLife", 0)]
            rows.append({
                "level": level,
                "bot": bot,
                "runs": n,
                "errors": len(all_rs) - n,
                "won": 100.0 * len(won) / n if n else float("nan"),
                "lost": 100.0 * len(lost) / n if n else float("nan"),
                "life": statistics.median([r["life"] for r in won]) if won else None,
                "start": statistics.median(start) if start else None,
                "lostLife": 100.0 * len(lost_life) / len(won) if won else None,
                "lostIn": statistics.median([r["lostInWave"] for r in lost if r.get("lostInWave")]) if lost else None,
                "earliest": min([r["lostInWave"] for r in lost if r.get("lostInWave")], default=None),
                "waves": statistics.mean([r.get("wavesCleared", 0) for r in rs]) if rs else None,
            })
    return rows


def fmt(v, pattern="{:g}", none="-"):
    if v is None or (isinstance(v, float) and math.isnan(v)):
        return none
    return pattern.format(v)


def write_html(out, manifest, rows, images, bad, source):
    seeds = manifest.get("seeds", "?")
    state = manifest.get("state", "")
    parts = [
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Orvan balance report</title>",
        "<style>body{font-family:sans-serif;margin:2em;max-width:1400px;color:#222}"
        "table{border-collapse:collapse;margin:1em 0}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}"
        "th{background:#f3f3f3}td.l{text-align:left}.warn{color:#b00}img{max-width:100%;display:block;margin:1em 0}"
        "p.cap{color:#555;margin-top:-0.5em}</style></head><body>",
        "<h1>Orvan balance report</h1>",
        f"<p>Results from <code>{html.escape(source)}</code>: seeds {html.escape(str(seeds))}, "
        f"{manifest.get('done', sum(r['runs'] + r['errors'] for r in rows))} runs",
    ]
    if manifest.get("wallSeconds") is not None:
        parts.append(f" in {manifest['wallSeconds']} s on {manifest.get('jobs', '?')} workers")
    parts.append(".</p>")
    if state and state != "complete":
        parts.append(f"<p class='warn'>The lab run was {html.escape(state)}: the figures cover the runs that finished.</p>")
    if bad:
        parts.append(f"<p class='warn'>{bad} unreadable line(s) were skipped.</p>")
    parts.append("<table><tr><th>level</th><th>bot</th><th>runs</th><th>won</th><th>lost</th>"
                 "<th>median life left (won)</th><th>won runs that lost life</th><th>median lost in wave</th>"
                 "<th>earliest loss</th><th>mean waves cleared</th><th>failed runs</th></tr>")
    for r in rows:
        parts.append(
            "<tr>"
            f"<td class='l'>{html.escape(r['level'])}</td><td class='l'>{html.escape(r['bot'])}</td>"
            f"<td>{r['runs']}</td><td>{fmt(r['won'], '{:.1f}%')}</td><td>{fmt(r['lost'], '{:.1f}%')}</td>"
            f"<td>{fmt(r['life'])} / {fmt(r['start'])}</td><td>{fmt(r['lostLife'], '{:.0f}%')}</td>"
            f"<td>{fmt(r['lostIn'])}</td><td>{fmt(r['earliest'])}</td><td>{fmt(r['waves'], '{:.1f}')}</td>"
            f"<td{' class=warn' if r['errors'] else ''}>{r['errors']}</td></tr>")
    parts.append("</table>")
    for name, caption in images:
        parts.append(f"<img src='{html.escape(name)}' alt='{html.escape(caption)}'><p class='cap'>{html.escape(caption)}</p>")
    parts.append("</body></html>\n")
    path = os.path.join(out, "index.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(parts))
    return path


def main():
    ap = argparse.ArgumentParser(description="Make the balance report from an `orvan lab` results folder.")
    ap.add_argument("results", help="the folder orvan lab wrote (--out)")
    ap.add_argument("--out", help="folder for the page and plots (default RESULTS/report)")
    args = ap.parse_args()
    if not os.path.isdir(args.results):
        sys.stderr.write(f"lab_report: {args.results}: no such folder\n")
        return 2
    manifest, levels, bots, runs, bad = load(args.results)
    if not runs:
        sys.stderr.write(f"lab_report: {args.results}: no run records found (run `orvan lab ... --out {args.results}`)\n")
        return 1
    out = args.out or os.path.join(args.results, "report")
    os.makedirs(out, exist_ok=True)
    images = [
        (plot_win_rate(levels, bots, runs, out), "Share of runs won by each bot on each level."),
        (plot_bands(levels, bots, runs, out, "life.png", "Life after each wave", "life",
                    life_after), "Life when each wave cleared: median line, 25-75% dark band, 10-90% light band; "
                                 "a lost run counts 0 from the wave it was lost in."),
        (plot_wave_bars(levels, bots, runs, out, "leaks.png", "Creeps that reached the end, per wave",
                        "creeps leaked (mean of runs that saw the wave)", mean_leaks),
         "Mean number of each wave's creeps that reached the end of their path."),
        (plot_bands(levels, bots, runs, out, "resources.png", "Resources after each wave", resource_label(runs),
                    rsc_after), "First resource when each wave cleared (before its reward): median and spread over "
                                "the runs that cleared it."),
        (plot_towers(levels, bots, runs, out), "Towers each bot built per run, by type, and the upgrades it made."),
        (plot_wave_bars(levels, bots, runs, out, "lost_in_wave.png", "Where runs are lost",
                        "runs lost in this wave (%)", share_lost_in), "Share of runs lost in each wave."),
    ]
    rows = summary_rows(levels, bots, runs)
    path = write_html(out, manifest, rows, images, bad, args.results)
    print(f"report: {path}")
    return 0


def resource_label(runs):
    for rs in runs.values():
        for r in rs:
            names = r.get("rscNames")
            if names:
                return names[0]
    return "resource"


if __name__ == "__main__":
    sys.exit(main())
