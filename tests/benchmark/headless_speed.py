#!/usr/bin/env python3
"""The late game through the real binary, offline as a player's machine may be: the ship at level 2000
and all twenty allies at 999 with every skill, bought through the console, then hours of `advance 3600`,
each timed from the moment the command is sent until its answer. Prints the speed of every hour and
their minimum, median and maximum.

    tests/benchmark/headless_speed.py [--binary build-bench/starwake] [--hours 5]

The network clock asks its default server, so without a network its retries are counted too.
Python 3 standard library only; data and settings go to a temporary folder.
"""

import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build-bench", "starwake"))
    parser.add_argument("--hours", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        game = subprocess.Popen(
            [args.binary, "--headless", "--data-dir", os.path.join(tmp, "data"), "--config-dir", os.path.join(tmp, "config"),
             "--log-file", os.path.join(tmp, "log.txt"), "--seed", "38"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)

        def ask(command):
            game.stdin.write(command + "\n")
            game.stdin.flush()
            answer = game.stdout.readline()
            if not answer or '"error"' in answer or '"bought":false' in answer:
                raise SystemExit(f"{command} -> {answer.strip()}")
            return answer

        # Gold for everything, given afresh before each purchase: the prices climb past any sum.
        ask("set gold 1e300")
        ask("buy player 1999")
        for ally in range(20):
            ask("set gold 1e300")
            ask(f"buy ally {ally} 999")
            for skill in range(10):
                ask("set gold 1e300")
                ask(f"skill {ally} {skill}")
        ask("advance 60")  # a minute to settle
        speeds = []
        for _ in range(args.hours):
            start = time.perf_counter()
            ask("advance 3600")
            speeds.append(3600 / (time.perf_counter() - start))
        level = json.loads(ask("state")).get("level")
        game.stdin.write("quit\n")
        game.stdin.flush()
        game.wait()
    print(f"{args.hours} hours, level {level} at the end; per hour: " + ", ".join(f"{s:.0f}x" for s in speeds))
    print(f"fast-forward: {min(speeds):.0f}x / {statistics.median(speeds):.0f}x / {max(speeds):.0f}x real time (min / median / max)")


if __name__ == "__main__":
    main()
