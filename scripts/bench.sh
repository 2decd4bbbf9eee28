#!/usr/bin/env bash
# Runs every benchmark of build/bench one after another and prints each figure
# beside its target. Benchmarks are not built here: build first (scripts/test.sh
# or cmake --build build).
#
#   scripts/bench.sh                 every benchmark
#   scripts/bench.sh Grid KLine      those whose name contains one of the words
#
# The storm (StormBench: the program on a virtual X display while the dealer
# steps every product every 10 ms) runs each case RAVN5_STORM_SECONDS (20) and
# a long session of RAVN5_STORM_MINUTES (3; 120 for the full two hours):
#   RAVN5_STORM_MINUTES=120 scripts/bench.sh Storm
#
# RAVN5_BENCH_CPU=N pins each run to that core (taskset), which steadies the
# figures on a shared machine; ratios (cross-hair and flush against a full
# repaint) come from one process, so both halves meet the same machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVN5_BUILD_DIR:-build}
bench="$build/bench"
[ -d "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
bench=$(cd "$bench" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

pin=()
if [ -n "${RAVN5_BENCH_CPU:-}" ] && command -v taskset >/dev/null; then pin=(taskset -c "$RAVN5_BENCH_CPU"); fi

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# A program folder of the run's own (the benchmarks that start the program
# make theirs), so that nothing lands in the user's folder.
cp -r runtime "$out/home"
export RAVN5_HOME="$out/home"
# Run from the scratch folder: whatever a run leaves in its working folder
# goes with it.
cd "$out"
failed=0
for exe in "$bench"/*Bench; do
  name=$(basename "$exe")
  if [ $# -gt 0 ]; then
    keep=0
    for w in "$@"; do [[ "$name" == *"$w"* ]] && keep=1; done
    [ $keep = 1 ] || continue
  fi
  echo "== $name" >&2
  if ! "${pin[@]}" "$exe" --benchmark_format=json --benchmark_out="$out/$name.json" \
       --benchmark_out_format=json >/dev/null 2>"$out/$name.err"; then
    echo "   $name failed:" >&2
    tail -5 "$out/$name.err" >&2
    failed=1
  fi
done

python3 - "$out" <<'EOF'
import glob, json, os, sys

# (benchmark, case prefix) -> (what it is, limit, unit, kind)
# kind: "max" time per iteration, "min" items per second, "ratio" of two cases.
TARGETS = {
    ("QuoteStoreBench", "BM_QuoteIngest"): ("quote ingest (store, mark, bar, tick, time-sharing)", 2e6, "/s", "min"),
    ("BoardBench", "BM_LiveQuotesToRepaintedRows/100"): ("board live path, 100 of 500 changing", 4.0, "ms", "max"),
    ("PositionsBench", "BM_QuoteTick/200"): ("positions tick with its repaint", 2.0, "ms", "max"),
    ("PositionsBench", "BM_LoginFill"): ("positions login fill to first paint", 300.0, "ms", "max"),
    ("StartupBench", "BM_ProcessStartToLoginWindow"): ("start to login window (process)", 500.0, "ms", "max"),
    ("StartupBench", "BM_LoginToMainFrame"): ("login to main frame with first quote", 1000.0, "ms", "max"),
    ("TickChartBench", "BM_FullRepaint"): ("tick chart full repaint, 1,000 of 20,000 ticks", 3.0, "ms", "max"),
    ("TickChartBench", "BM_NewTickWhileFollowing"): ("tick chart new tick while following", 0.5, "ms", "max"),
    ("TickChartBench", "BM_ScrollOnePage"): ("tick chart scroll one page", 2.0, "ms", "max"),
    ("TimeSharingBench", "BM_FullRepaint"): ("time-sharing full repaint, five days, three sub-panes", 3.0, "ms", "max"),
    ("TimeSharingBench", "BM_LastMinuteQuote"): ("time-sharing quote changing the last minute", 0.5, "ms", "max"),
    ("TileBench", "BM_QuotesToRepaintedTiles"): ("tiles: 50 of 60 quoted, update and repaint", 2.0, "ms", "max"),
    ("TileBench", "BM_ScrollOneRow"): ("tiles: scroll by one row", 4.0, "ms", "max"),
    ("DetailBench", "BM_QuoteToShortListAndPrices"): ("short trade list and price panel, one quote", 0.2, "ms", "max"),
    ("DetailBench", "BM_FullListPageOlder"): ("full trade list, one page of 20,000 trades", 2.0, "ms", "max"),
    ("ScreenStartupBench", "BM_ExecToLoginWindow"): ("on X: exec to the login window drawn", 300.0, "ms", "max"),
    ("StormBench", "BM_Storm/0"): ("storm on X, tiles: quote to the end of the paint that drew it, median", 8.0, "ms", "max"),
    ("StormBench", "BM_Storm/1"): ("storm on X, list: quote to the end of the paint that drew it, median", 8.0, "ms", "max"),
    ("ScreenStartupBench", "BM_FourChartsMessageCentreFormulaManager"): ("on X: message centre's item to its page drawn", 1000.0, "ms", "max"),
}
RATIOS = [
    ("KLinePaintBench", "BM_CrossHairMove", "BM_FullRepaint", "cross-hair / full repaint (with copy)", 0.10),
    ("GridBench", "BM_Flush50Cells", "BM_FullRepaint", "grid 50-cell flush / full repaint", 0.08),
    ("TimeSharingBench", "BM_CrossHairMove", "BM_FullRepaint", "time-sharing cross-hair / full repaint (with copy)", 0.10),
]
# What a layer adds to a case, in milliseconds: (benchmark, with, without, text, limit).
DIFFS = [
]
# The same measured by a case of its own, whose counter holds the figure in
# milliseconds: (benchmark, case, counter, text, limit).
ADDED = [
    ("KLinePaintBench", "BM_TradeLinesAddedToFullRepaint", "added_ms", "trade lines (50 positions, 50 orders) added to a full repaint (median of pairs)", 0.5),
]
# Counters of a case (summed) against a limit: (benchmark, case, counters, text, limit, unit).
COUNTERS = [
    ("ScreenStartupBench", "BM_ExecToLoginWindow", ["client_cpu_ms"], "on X: client CPU, exec to the login window", 300.0, "ms"),
    ("ScreenStartupBench", "BM_ExecToLoginWindow", ["login_window_resident_mb"], "on X: client resident at the login window", None, "MB"),
    ("ScreenStartupBench", "BM_LoginClickToMainFrame", ["client_cpu_ms"], "on X: client CPU, login click to the main frame", 500.0, "ms"),
    ("ScreenStartupBench", "BM_LoginClickToMainFrame", ["client_resident_mb"], "on X: client resident after login, default page", 100.0, "MB"),
    ("ScreenStartupBench", "BM_LoginClickToMainFrame", ["client_pss_mb", "helpers_pss_mb"], "on X: client and helpers proportional, default page", None, "MB"),
    ("ScreenStartupBench", "BM_FourChartsMessageCentreFormulaManager", ["client_resident_mb"], "on X: client resident, four charts, centre, formulas", None, "MB"),
    ("ScreenStartupBench", "BM_FourChartsMessageCentreFormulaManager", ["client_pss_mb", "helpers_pss_mb"], "on X: client and helpers proportional, same", 250.0, "MB"),
    ("StormBench", "BM_Storm/0", ["median_ms"], "storm on X, tiles: quote to the end of its paint, median", 8.0, "ms"),
    ("StormBench", "BM_Storm/0", ["p99_ms"], "storm on X, tiles: the same, 99th percentile", 16.0, "ms"),
    ("StormBench", "BM_Storm/0", ["coalesced_pct"], "storm on X, tiles: quotes replaced before a paint", None, "%"),
    ("StormBench", "BM_Storm/0", ["stale_median_ms"], "storm on X, tiles: until it or a newer quote is drawn, median", 8.0, "ms"),
    ("StormBench", "BM_Storm/0", ["stale_p99_ms"], "storm on X, tiles: the same, 99th percentile", 16.0, "ms"),
    ("StormBench", "BM_Storm/0", ["chart_median_ms"], "storm on X, tiles: quote to the end of a chart's paint, median", 8.0, "ms"),
    ("StormBench", "BM_Storm/0", ["chart_p99_ms"], "storm on X, tiles: the same, 99th percentile", 16.0, "ms"),
    ("StormBench", "BM_Storm/0", ["chart_stale_median_ms"], "storm on X, tiles: until a chart draws it or a newer one, median", 8.0, "ms"),
    ("StormBench", "BM_Storm/0", ["longest_paint_ms"], "storm on X, tiles: longest paint of any window", 33.0, "ms"),
    ("StormBench", "BM_Storm/0", ["client_cpu_pct"], "storm on X, tiles: client CPU of one core", 40.0, "%"),
    ("StormBench", "BM_Storm/0", ["click_to_ticket_ms"], "storm on X, tiles: menu click to the ticket on screen", 50.0, "ms"),
    ("StormBench", "BM_Storm/1", ["median_ms"], "storm on X, list: quote to the end of its paint, median", 8.0, "ms"),
    ("StormBench", "BM_Storm/1", ["p99_ms"], "storm on X, list: the same, 99th percentile", 16.0, "ms"),
    ("StormBench", "BM_Storm/1", ["coalesced_pct"], "storm on X, list: quotes replaced before a paint", None, "%"),
    ("StormBench", "BM_Storm/1", ["stale_median_ms"], "storm on X, list: until it or a newer quote is drawn, median", 8.0, "ms"),
    ("StormBench", "BM_Storm/1", ["stale_p99_ms"], "storm on X, list: the same, 99th percentile", 16.0, "ms"),
    ("StormBench", "BM_Storm/1", ["chart_median_ms"], "storm on X, list: quote to the end of a chart's paint, median", 8.0, "ms"),
    ("StormBench", "BM_Storm/1", ["chart_p99_ms"], "storm on X, list: the same, 99th percentile", 16.0, "ms"),
    ("StormBench", "BM_Storm/1", ["chart_stale_median_ms"], "storm on X, list: until a chart draws it or a newer one, median", 8.0, "ms"),
    ("StormBench", "BM_Storm/1", ["longest_paint_ms"], "storm on X, list: longest paint of any window", 33.0, "ms"),
    ("StormBench", "BM_Storm/1", ["client_cpu_pct"], "storm on X, list: client CPU of one core", 40.0, "%"),
    ("StormBench", "BM_Storm/1", ["click_to_ticket_ms"], "storm on X, list: menu click to the ticket on screen", 50.0, "ms"),
    ("StormBench", "BM_LongSession", ["resident_growth_mb"], "long session: resident growth after the first part", 10.0, "MB"),
    ("StormBench", "BM_LongSession", ["resident_first_part_mb"], "long session: resident at the end of the first part", None, "MB"),
    ("StormBench", "BM_LongSession", ["resident_end_mb"], "long session: resident at the end", None, "MB"),
    ("StormBench", "BM_LongSession", ["client_cpu_pct"], "long session: client CPU of one core", 40.0, "%"),
]
# Counts of a case that must come back to their level: (benchmark, case,
# counter at the end of the first part, counter at the end, text).
LEVELS = [
    ("StormBench", "BM_LongSession", "windows_first_part", "windows_end", "long session: the layer's windows"),
    ("StormBench", "BM_LongSession", "timers_first_part", "timers_end", "long session: timers running"),
    ("StormBench", "BM_LongSession", "widgets_first_part", "widgets_end", "long session: widgets"),
    ("StormBench", "BM_LongSession", "threads_first_part", "threads_end", "long session: threads"),
    ("StormBench", "BM_LongSession", "files_first_part", "files_end", "long session: open files"),
]
SCALE = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def ms(b, key):
    return b[key] * SCALE[b.get("time_unit", "ns")]

results = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    name = os.path.basename(path)[:-5]
    try:
        data = json.load(open(path))
    except Exception:
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        results[(name, b["name"].replace("_median", ""))] = b

def span(v):
    # v in milliseconds, shown in the unit that keeps three figures
    if v >= 1: return f"{v:.3f} ms"
    if v >= 1e-3: return f"{v*1e3:.3f} us"
    return f"{v*1e6:.1f} ns"

def line(text, figure, target, ok):
    mark = "" if ok is None else ("  ok" if ok else "  MISSED")
    print(f"{text:64s} {figure:>24s}   {target:>12s}{mark}")

print(f"{'benchmark':64s} {'wall / CPU':>24s}   {'target':>12s}")
for (name, case), b in sorted(results.items()):
    if "error_occurred" in b and b["error_occurred"]:
        line(f"{name} {case}", "error", b.get("error_message", "")[:14], False)
        continue
    target = next((t for (n, prefix), t in TARGETS.items() if n == name and case.startswith(prefix)), None)
    wall, cpu = ms(b, "real_time"), ms(b, "cpu_time")
    if target and target[3] == "min":
        rate = b.get("items_per_second", 0)
        line(f"{name} {case}", f"{rate/1e6:.2f} M/s", f">= {target[1]/1e6:g} M/s", rate >= target[1])
    elif target:
        line(f"{name} {case}", f"{span(wall)} / {span(cpu)}", f"<= {target[1]:g} ms", wall <= target[1])
    else:
        line(f"{name} {case}", f"{span(wall)} / {span(cpu)}", "-", None)
    if "program_cpu_ms" in b:
        line(f"{name} {case}: the program's own CPU", span(b["program_cpu_ms"]), "", None)
    if "resident_mb" in b:
        mb = b["resident_mb"]
        line(f"{name} {case}: resident after login (offscreen, the bench's process)", f"{mb:.0f} MB", "<= 150 MB", mb <= 150)

for name, case, counters, text, limit, unit in COUNTERS:
    b = next((b for (n, c), b in results.items() if n == name and c.startswith(case)), None)
    if not b or b.get("error_occurred") or any(k not in b for k in counters):
        continue
    v = sum(b[k] for k in counters)
    shown = f"{v:.1f} {unit}" if unit in ("MB", "%") else span(v)
    if limit is None:
        line(text, shown, "-", None)
    else:
        line(text, shown, f"<= {limit:g} {unit}", v <= limit)

for name, case, at_first, at_end, text in LEVELS:
    b = next((b for (n, c), b in results.items() if n == name and c.startswith(case)), None)
    if not b or b.get("error_occurred") or at_first not in b or at_end not in b:
        continue
    line(text, f"{b[at_first]:.0f} -> {b[at_end]:.0f}", "its level", b[at_end] <= b[at_first])

for name, part, whole, text, limit in RATIOS:
    a = next((b for (n, c), b in results.items() if n == name and c.startswith(part)), None)
    w = next((b for (n, c), b in results.items() if n == name and c.startswith(whole)), None)
    if not a or not w or a.get("error_occurred") or w.get("error_occurred"):
        continue
    r = ms(a, "real_time") / ms(w, "real_time")
    line(f"{name} {text}", f"{100*r:.1f} %", f"<= {100*limit:g} %", r <= limit)

for name, part, whole, text, limit in DIFFS:
    a = results.get((name, part))
    w = results.get((name, whole))
    if not a or not w or a.get("error_occurred") or w.get("error_occurred"):
        continue
    d = ms(a, "real_time") - ms(w, "real_time")
    line(f"{name} {text}", span(max(d, 0.0)), f"<= {limit:g} ms", d <= limit)

for name, case, counter, text, limit in ADDED:
    b = next((b for (n, c), b in results.items() if n == name and c.startswith(case)), None)
    if not b or b.get("error_occurred") or counter not in b:
        continue
    d = b[counter]
    line(f"{name} {text}", span(max(d, 0.0)), f"<= {limit:g} ms", d <= limit)
EOF
exit $failed
