#!/usr/bin/env python3
"""The window's peak memory through warps: the game with its 20 allies bought flies through N warps.

Runs in one virtual X server (xvfb-run -a), with window_cost's time server, like window_cost's cases:
buys the 20 allies and enough ship levels that a tap destroys anything, skips the tutorial, then taps
until the level has gone up --warps times, lets the last warp settle and reads the process's peak
memory (VmHWM). With several builds it runs them in turn, run by run (A B A B), so that a change is
compared with its baseline under the same load.

    tools/warp_peak.py --build build-bench --runs 3
    tools/warp_peak.py --build /tmp/base --build build-bench --runs 3 --smaps
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_cost  # noqa: E402


def smaps_sizes(pid):
    """Resident KB by what a mapping maps (a file, the heap, or an anonymous region)."""
    sizes = {}
    current = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            if "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
                current = fields[5] if len(fields) >= 6 else "[anon]"
            elif fields[0] == "Rss:" and current is not None:
                sizes[current] = sizes.get(current, 0) + int(fields[1])
    return sizes


def smaps_summary(pid, before=None, top=12):
    """The biggest resident mappings (MB), and with before what grew or shrank most since then."""
    sizes = smaps_sizes(pid)
    name = lambda n: os.path.basename(n) or n
    ranked = sorted(sizes.items(), key=lambda kv: -kv[1])[:top]
    text = ", ".join("%s %.1f" % (name(n), kb / 1024.0) for n, kb in ranked)
    if before is not None:
        changes = {n: sizes.get(n, 0) - before.get(n, 0) for n in set(sizes) | set(before)}
        moved = sorted((kv for kv in changes.items() if abs(kv[1]) >= 64), key=lambda kv: -abs(kv[1]))[:top]
        text += "\n    since before the first warp: " + ", ".join("%s %+.1f" % (name(n), kb / 1024.0) for n, kb in moved)
    return text


def skies_made(game):
    """The times the game's log gives for the skies it made: a starved sky worker makes none, and a
    run without its skies peaks too low."""
    try:
        with open(os.path.join(game.tmp, "data", "starwake.log")) as f:
            return [float(line.split(" made in ")[1].split()[0]) for line in f if " made in " in line and "sky " in line]
    except (OSError, IndexError, ValueError):
        return []


class Game(window_cost.Game):
    """window_cost's game, skipping lines that are no answer (a profiler wrapping the game prints its own)."""

    def read_line(self, timeout):
        while True:
            line = super().read_line(timeout)
            if line.startswith("{"):
                return line


class RssTrace:
    """Samples the process's resident size 20 times a second, with a note of what the run was doing."""

    def __init__(self, pid):
        self.pid, self.note, self.samples, self.stopping = pid, "start", [], False
        self.started = time.monotonic()
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        while not self.stopping:
            try:
                with open("/proc/%d/status" % self.pid) as f:
                    rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
            except (OSError, StopIteration):
                return
            self.samples.append((time.monotonic() - self.started, rss / 1024.0, self.note))
            time.sleep(0.05)

    def stop(self):
        self.stopping = True
        self.thread.join()

    def report(self):
        """The resident size once a second, and where it was highest."""
        lines, last = [], -1
        for t, rss, note in self.samples:
            if int(t) != last:
                last = int(t)
                lines.append("%5.1f s %6.1f MB  %s" % (t, rss, note))
        t, rss, note = max(self.samples, key=lambda s: s[1])
        lines.append("highest: %.1f MB at %.2f s (%s)" % (rss, t, note))
        return "\n    ".join(lines)


def run(binary, args, game_args, env, label):
    game = Game(binary, game_args, env)
    trace = None
    try:
        if args.trace:
            trace = RssTrace(game.proc.pid)
        game.wait_first_answer()
        if trace:
            trace.note = "allies"
        game.ask("set gold 1e30")
        for i in range(20):
            answer = game.ask("buy ally %d 1" % i)
            if '"error"' in answer:
                raise RuntimeError("buy ally %d: %s" % (i, answer))
        game.ask("tutorial skip")
        time.sleep(0.5)
        game.ask("bonus daily collect")
        game.ask("buy player 1000")
        start = json.loads(game.ask("state"))["level"]
        steady = window_cost.peak_rss_mb(game.proc.pid)
        steady_maps = smaps_sizes(game.proc.pid) if args.smaps else None
        shot = lambda name: game.ask("screenshot %s" % os.path.join(args.shots, "%s-%s.png" % (label, name)))
        if args.shots:
            time.sleep(3)
            shot("allies")
        warp_shot = False
        end = time.monotonic() + args.timeout
        level, stage = start, ""
        while time.monotonic() < end:
            state = json.loads(game.ask("state"))
            level, stage = state["level"], state["stage"]
            if trace:
                trace.note = "level %d %s" % (level, stage)
            if level >= start + args.warps and stage != "warp" or args.warps == 0:
                break
            if stage != "warp":
                game.ask("tap 5")
            elif args.shots and not warp_shot:
                time.sleep(0.8)
                shot("warp")
                warp_shot = True
            time.sleep(0.25)
        else:
            raise RuntimeError("only %d of %d warps in %.0f s" % (level - start, args.warps, args.timeout))
        time.sleep(args.settle)
        if args.shots:
            shot("after")
        peak = window_cost.peak_rss_mb(game.proc.pid)
        extra = smaps_summary(game.proc.pid, steady_maps) if args.smaps else ""
        if trace:
            trace.stop()
            extra += ("\n    " if extra else "") + trace.report()
        return {"peak": peak, "before": steady, "warps": level - start, "smaps": extra, "skies": skies_made(game)}
    finally:
        game.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append",
                        help="a build folder (more than one: run in turn); FOLDER+NAME=VALUE gives the game a variable")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--warps", type=int, default=3)
    parser.add_argument("--settle", type=float, default=4, help="seconds after the last warp before reading")
    parser.add_argument("--timeout", type=float, default=180)
    parser.add_argument("--smaps", action="store_true", help="also print the biggest resident mappings")
    parser.add_argument("--shots", help="a folder for screenshots of the allies, the first warp and the end")
    parser.add_argument("--trace", action="store_true", help="also print the resident size over the run")
    parser.add_argument("--game-arg", action="append", default=[], help="one more argument for the game")
    args = parser.parse_args()
    builds = args.build or [os.path.join(window_cost.HERE, "..", "build-bench")]
    for build in builds:
        if not os.access(os.path.join(build.split("+")[0], "starwake"), os.X_OK):
            sys.exit("warp_peak: %s/starwake is missing" % build)
    if not os.environ.get("WINDOW_COST_INSIDE"):
        env = dict(os.environ, WINDOW_COST_INSIDE="1")
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
        sys.exit(subprocess.call(cmd, env=env))
    clock = window_cost.TimeServer()
    game_args = ["--ntp-server", clock.address] + args.game_arg
    peaks = {b: [] for b in builds}
    for r in range(args.runs):
        for build in builds:
            # FOLDER+NAME=VALUE+...: the build with environment variables of its own, as a variant.
            folder, *variables = build.split("+")
            result = run(os.path.join(folder, "starwake"), args, game_args, dict(v.split("=", 1) for v in variables),
                         "%d-%d" % (r + 1, builds.index(build) + 1))
            peaks[build].append(result["peak"])
            skies = result["skies"]
            made = "%d skies made (%s s)" % (len(skies), " ".join("%.1f" % t for t in skies))
            print("run %d: %-24s %d warps, peak %.1f MB (%.1f MB before the first), %s%s" %
                  (r + 1, build, result["warps"], result["peak"], result["before"], made,
                   "\n    " + result["smaps"] if result["smaps"] else ""), flush=True)
    print()
    for build in builds:
        print("%-24s peak (MB): %s" % (build, window_cost.summary(peaks[build])))
    clock.stop()


if __name__ == "__main__":
    main()
