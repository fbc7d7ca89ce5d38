#!/usr/bin/env python3
"""What the desktop window costs, against a bare SDL2/GL loop on the same X server.

Starts one virtual X server (xvfb-run -a) and, in it, runs in turn:
  - bare_loop (a window that only clears 540 x 960 and swaps at 45 fps) for the measuring time;
  - the game with --console, once per case: idle, a tab open, 20 allies bought, play (the tutorial
    skipped and a few taps a second), fleet (as play, with 20 allies bought: the late game's view,
    where a kill every moment keeps the camera turning), unfocused (another window takes the input
    focus) and minimised (the game's window unmapped, as a window manager hides a minimised one).
The game gets its network time from a small SNTP responder the script runs on 127.0.0.1, so it plays
as a player's game does (no "no network time" notice up the whole run).
For each it reads the process's CPU time from /proc/PID/stat over the measuring window (after a
settling second), its peak memory (VmHWM), and for the game the time from exec until the console first
answers "state" (the first frame that answers input). Prints one line per run and the ratios; with
--runs N it repeats everything N times and prints min / median / max.

    tools/window_cost.py --build build-bench --seconds 10 --runs 3

With --floor it measures bare_loop's --draw variants instead (one full-screen textured triangle
sampled nearest or linear, fetched texel by texel, a same-size blit
(after the clear or as the frame's first operation), an ImGui frame of large panels, a kept frame with a
small part redrawn and put on the window by a blit, a quad or a restore and copy-back)
against its plain clear: what each part of a frame costs at the least on this driver.

    tools/window_cost.py --build build-bench --floor --runs 3
"""
import argparse
import json
import os
import select
import shutil
import socket
import struct
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLK_TCK = os.sysconf("SC_CLK_TCK")
CASES = ["idle", "tab", "allies", "play", "fleet", "unfocused", "minimised"]
FLOOR = ["quad-nearest", "quad-linear", "texel-fetch", "blit", "blit-first", "imgui", "blit-first,imgui",
         "kept-blit", "kept-quad", "kept-copy"]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; after the ")" the list starts at field 3.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def measure(pid, settle, seconds, every_second=None):
    """CPU seconds per second over the measuring time; every_second (if given) runs once a second."""
    time.sleep(settle)
    c0, t0 = cpu_seconds(pid), time.monotonic()
    end = t0 + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            break
        time.sleep(min(1.0, left))
        if every_second and end - time.monotonic() > 0:
            every_second()
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return (c1 - c0) / (t1 - t0)


class TimeServer:
    """A minimal SNTP responder on 127.0.0.1 (a free port): the machine's clock as network time."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.5)
        self.address = "127.0.0.1:%d" % self.sock.getsockname()[1]
        self.stopping = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.stopping:
            try:
                data, peer = self.sock.recvfrom(512)
            except socket.timeout:
                continue
            except OSError:
                return
            if len(data) < 48:
                continue
            now = time.time() + 2208988800  # seconds from 1900, as NTP counts
            sec = int(now)
            frac = int((now - sec) * 2 ** 32)
            # Leap 0, version 4, server mode; stratum 2; the client's transmit time as our originate time.
            origin = struct.unpack("!II", data[40:48])
            reply = struct.pack("!BBBb11I", 0x24, 2, 0, -20, 0, 0, 0, sec, frac, origin[0], origin[1], sec, frac, sec, frac)
            self.sock.sendto(reply, peer)

    def stop(self):
        self.stopping = True
        self.thread.join()
        self.sock.close()


class Game:
    """The game's window with its console on a pipe."""

    def __init__(self, binary, extra, env=None):
        self.tmp = tempfile.mkdtemp(prefix="window_cost.")
        args = [binary, "--console", "--data-dir", os.path.join(self.tmp, "data"),
                "--config-dir", os.path.join(self.tmp, "config")] + extra
        self.started = time.monotonic()
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, bufsize=1,
                                     env=dict(os.environ, **(env or {})))
        self.buffer = ""

    def ask(self, line, timeout=30):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.read_line(timeout)

    def read_line(self, timeout):
        end = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while "\n" not in self.buffer:
            left = end - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                raise RuntimeError("the game did not answer (exit %s): %s" %
                                   (self.proc.poll(), self.proc.stderr.read() if self.proc.poll() is not None else ""))
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 65536).decode()
                if not chunk:
                    continue
                self.buffer += chunk
        line, self.buffer = self.buffer.split("\n", 1)
        return line

    def wait_first_answer(self, timeout=60):
        # The console reads its lines between frames once the game plays, so the first answer to
        # "state" marks the first frame that takes input.
        self.proc.stdin.write("state\n")
        self.proc.stdin.flush()
        self.read_line(timeout)
        return time.monotonic() - self.started

    def close(self):
        try:
            self.ask("quit", timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def take_focus_away(pid):
    """Maps a small window of our own and gives it the input focus (there is no window manager)."""
    other = subprocess.Popen(["xev", "-geometry", "50x50+0+0"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    found = subprocess.run(["xdotool", "search", "--name", "^Event Tester$"], capture_output=True, text=True)
    windows = found.stdout.split()
    if windows:
        subprocess.run(["xdotool", "windowfocus", windows[-1]], capture_output=True)
    focused = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
    if not windows or focused != windows[-1]:
        raise RuntimeError("could not move the input focus away from the game")
    return other


def game_window(pid):
    found = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "."], capture_output=True, text=True)
    windows = found.stdout.split()
    if not windows:
        raise RuntimeError("the game's window was not found")
    return windows[-1]


def buy_allies(game):
    game.ask("set gold 1e30")
    for i in range(20):
        answer = game.ask("buy ally %d 1" % i)
        if '"error"' in answer:
            raise RuntimeError("buy ally %d: %s" % (i, answer))


def run_game(binary, case, settle, seconds, extra, env=None):
    game = Game(binary, extra, env)
    helper = None
    every_second = None
    try:
        first = game.wait_first_answer()
        if case == "tab":
            game.ask("press HUD/TabBar/AlliesTabButton")
        elif case == "allies":
            buy_allies(game)
        elif case in ("play", "fleet"):
            answer = game.ask("tutorial skip")
            if '"error"' in answer:
                raise RuntimeError("tutorial skip: %s" % answer)
            # With network time the daily bonus opens once the tutorial is over; a player collects it.
            time.sleep(0.5)
            game.ask("bonus daily collect")
            # A player with twenty allies is long past the tutorial: bought after it, as they would be.
            if case == "fleet":
                buy_allies(game)
            # A player taps now and then: three taps a second, their shots and hits in the view.
            every_second = lambda: game.ask("tap 3")
        elif case == "unfocused":
            helper = take_focus_away(game.proc.pid)
        elif case == "minimised":
            # Without a window manager nothing acts on a minimise request; unmapping the window is
            # what one does to a minimised window, and what the game sees as hidden.
            subprocess.run(["xdotool", "windowunmap", game_window(game.proc.pid)], check=True, capture_output=True)
        cpu = measure(game.proc.pid, settle, seconds, every_second)
        state = json.loads(game.ask("state"))
        peak = peak_rss_mb(game.proc.pid)
        return {"cpu": cpu, "first": first, "peak": peak, "state": state}
    finally:
        if helper:
            helper.kill()
            helper.wait()
        game.close()


def run_bare(binary, settle, seconds, draw=None):
    extra = ["--draw", draw] if draw else []
    proc = subprocess.Popen([binary, "--seconds", str(settle + seconds + 5)] + extra, stdout=subprocess.DEVNULL)
    try:
        cpu = measure(proc.pid, settle, seconds)
        peak = peak_rss_mb(proc.pid)
        return {"cpu": cpu, "peak": peak}
    finally:
        proc.kill()
        proc.wait()


def summary(values):
    return "min %.2f  median %.2f  max %.2f" % (min(values), statistics.median(values), max(values))


def floor(bare, args):
    ratios = {v: [] for v in FLOOR}
    for run in range(args.runs):
        base = run_bare(bare, args.settle, args.seconds)
        print("run %d: bare loop %.4f CPU s/s" % (run + 1, base["cpu"]), flush=True)
        for variant in FLOOR:
            r = run_bare(bare, args.settle, args.seconds, variant)
            ratio = r["cpu"] / base["cpu"] if base["cpu"] > 0 else float("inf")
            ratios[variant].append(ratio)
            print("run %d: %-17s %.4f CPU s/s = %5.2fx bare" % (run + 1, variant, r["cpu"], ratio), flush=True)
    print()
    for variant in FLOOR:
        print("%-17s vs bare loop: %s" % (variant, summary(ratios[variant])))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"),
                        help="the build folder (a release build with the tools: the bench preset)")
    parser.add_argument("--seconds", type=float, default=10, help="measuring time per run")
    parser.add_argument("--settle", type=float, default=2, help="time a run settles before measuring")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cases", default=",".join(CASES), help="comma-separated, of " + ", ".join(CASES))
    parser.add_argument("--game-arg", action="append", default=[], help="one more argument for the game")
    parser.add_argument("--game-env", action="append", default=[], metavar="NAME=VALUE",
                        help="one more environment variable for the game only")
    parser.add_argument("--floor", action="store_true", help="measure bare_loop's --draw variants, not the game")
    args = parser.parse_args()

    game = os.path.join(args.build, "starwake")
    bare = os.path.join(args.build, "tools", "bare_loop")
    for path in (game, bare):
        if not os.access(path, os.X_OK):
            sys.exit("window_cost: %s is missing (cmake --preset bench && cmake --build --preset bench)" % path)

    if not os.environ.get("WINDOW_COST_INSIDE"):
        # One X server for everything, so the game and the yardstick share it.
        env = dict(os.environ, WINDOW_COST_INSIDE="1")
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
        sys.exit(subprocess.call(cmd, env=env))

    if args.floor:
        floor(bare, args)
        return
    cases = [c for c in args.cases.split(",") if c]
    for c in cases:
        if c not in CASES:
            sys.exit("window_cost: unknown case %s (of %s)" % (c, ", ".join(CASES)))
    clock = TimeServer()
    game_args = ["--ntp-server", clock.address] + args.game_arg
    ratios = {c: [] for c in cases}
    firsts, peaks, bare_peaks = [], [], []
    for run in range(args.runs):
        base = run_bare(bare, args.settle, args.seconds)
        bare_peaks.append(base["peak"])
        print("run %d: bare loop %.4f CPU s/s, peak %.0f MB" % (run + 1, base["cpu"], base["peak"]), flush=True)
        for case in cases:
            r = run_game(game, case, args.settle, args.seconds, game_args,
                         dict(e.split("=", 1) for e in args.game_env))
            ratio = r["cpu"] / base["cpu"] if base["cpu"] > 0 else float("inf")
            ratios[case].append(ratio)
            firsts.append(r["first"])
            peaks.append(r["peak"])
            print("run %d: %-9s %.4f CPU s/s = %5.2fx bare, first answer %.3f s, peak %.0f MB" %
                  (run + 1, case, r["cpu"], ratio, r["first"], r["peak"]), flush=True)
    print()
    for case in cases:
        print("%-9s CPU vs bare loop: %s" % (case, summary(ratios[case])))
    print("exec to first answer (s): %s" % summary(firsts))
    print("game peak memory (MB):    %s" % summary(peaks))
    print("bare peak memory (MB):    %s" % summary(bare_peaks))
    clock.stop()


if __name__ == "__main__":
    main()
