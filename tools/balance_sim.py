#!/usr/bin/env python3
"""The allies' balance: write their configuration from the curve, print its table, and play the game
greedily through the headless console to see how long the first levels take.

    tools/balance_sim.py generate [--out resources/Config/Config.json]
    tools/balance_sim.py table    [--config resources/Config/Config.json]
    tools/balance_sim.py simulate [--binary build/starwake] [--levels 10,25,50] [--taps 5] [--hours 12]

The curve and the policy of the simulated player are described in resources/Config/README.md.
Python 3 standard library only.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONFIG = os.path.join(ROOT, "resources", "Config", "Config.json")

# --------------------------------------------------------------------------------------------------
# The curve

ALLIES = 20
FIRST_COST = 50.0        # price of the first ally's first level
COST_RATIO = 10.0        # each ally's first level costs ten times the one before
FIRST_PAYBACK = 60.0     # seconds of the gold it earns (at 5 % of the damage it deals) to pay back ally 1
LAST_PAYBACK = 600.0     # ... and the twentieth ally
GOLD_PER_DAMAGE = 0.05   # an enemy pays 3 % to 7 % of its hit points in gold: 5 % on average
# Firing rates in turn: slow heavy guns and fast light ones deal the same damage per second.
RATES = [1.0, 0.8, 1.5, 0.5, 2.0, 1.25, 0.6, 1.0, 2.5, 0.75]

SKILL_LEVELS = [10, 25, 50, 75, 100, 150, 250, 400, 650, 900]
KINDS = ["damageMultiplier", "alliesDamageMultiplier", "alliesTapDamage", "tapMultiplier", "increaseGold",
         "tapCriticalChance", "tapCriticalDamage", "extraGoldChance", "extraGoldAmount"]
KIND = {name: i for i, name in enumerate(KINDS)}

# The ten skill slots. A slot holds one kind for every ally, or four variants that the allies take in
# turn (ally 1 the first, ally 2 the second, ...), so that every kind turns up across the fleet.
SKILL_SLOTS = [
    [("damageMultiplier", 1.0)],
    [("tapMultiplier", 0.1), ("damageMultiplier", 1.0), ("alliesTapDamage", 0.004), ("increaseGold", 0.05)],
    [("alliesDamageMultiplier", 0.05), ("tapCriticalChance", 0.01), ("damageMultiplier", 1.5), ("extraGoldChance", 0.005)],
    [("damageMultiplier", 1.5)],
    [("increaseGold", 0.1), ("tapCriticalDamage", 0.3), ("alliesDamageMultiplier", 0.1), ("tapMultiplier", 0.2)],
    [("alliesDamageMultiplier", 0.1), ("extraGoldAmount", 0.5), ("alliesTapDamage", 0.005), ("damageMultiplier", 2.0)],
    [("damageMultiplier", 4.0)],
    [("alliesDamageMultiplier", 0.2), ("increaseGold", 0.15), ("tapCriticalChance", 0.02), ("extraGoldChance", 0.01)],
    [("extraGoldAmount", 1.0), ("tapCriticalDamage", 0.5), ("alliesDamageMultiplier", 0.3), ("increaseGold", 0.2)],
    [("alliesDamageMultiplier", 0.5), ("damageMultiplier", 9.0), ("alliesDamageMultiplier", 0.5), ("damageMultiplier", 9.0)],
]


def round_sig(x, digits=3):
    """Rounded to a few significant digits, so the configuration reads like hand-set numbers."""
    if x == 0:
        return 0.0
    scale = 10 ** (digits - 1 - math.floor(math.log10(abs(x))))
    return round(x * scale) / scale


def curve(k):
    """Price, damage per second per level and rate of ally k (1-based), before rounding."""
    cost = FIRST_COST * COST_RATIO ** (k - 1)
    payback = FIRST_PAYBACK * (LAST_PAYBACK / FIRST_PAYBACK) ** ((k - 1) / (ALLIES - 1))
    dps = cost / (GOLD_PER_DAMAGE * payback)
    rate = RATES[(k - 1) % len(RATES)]
    return cost, dps, rate


def generate(out):
    configs = []
    for k in range(1, ALLIES + 1):
        cost, dps, rate = curve(k)
        skills = []
        for slot in SKILL_SLOTS:
            kind, value = slot[(k - 1) % len(slot)]
            skills.append({"skillValue": value, "skillType": KIND[kind]})
        configs.append({
            "shipIndex": k,
            "baseDamage": round_sig(dps / rate),
            "imageSpritePath": "TexturesPack/Allies/Ally%d" % k,
            "baseLevelUpCost": round_sig(cost, 2),
            "shotsPerSecond": rate,
            "skillConfig": skills,
        })
    text = json.dumps({"configs": configs}, indent=2)
    # One skill per line keeps the file short enough to read.
    text = text.replace("{\n          \"skillValue\": ", "{\"skillValue\": ").replace(",\n          \"skillType\": ", ", \"skillType\": ")
    text = text.replace("\n        }", "}")
    with open(out, "w") as f:
        f.write(text + "\n")
    print("wrote %s (%d allies)" % (out, len(configs)))


def load_config(path):
    with open(path) as f:
        return json.load(f)["configs"]


def table(path):
    configs = load_config(path)
    print("| ally | first level | damage x rate | DPS per level | DPS per 1000 gold | payback of the first level |")
    print("| ---: | ---: | ---: | ---: | ---: | ---: |")
    previous = None
    for c in configs:
        dps = c["baseDamage"] * c["shotsPerSecond"]
        payback = c["baseLevelUpCost"] / (GOLD_PER_DAMAGE * dps)
        ratio = "" if previous is None else " (x%.1f)" % (dps / previous)
        print("| %d | %s | %s x %s | %s%s | %.3g | %s |" % (
            c["shipIndex"], fmt(c["baseLevelUpCost"]), fmt(c["baseDamage"]), c["shotsPerSecond"], fmt(dps), ratio,
            1000 * dps / c["baseLevelUpCost"], duration(payback)))
        previous = dps


def fmt(x):
    if x < 1e6:
        return ("%.6g" % x)
    return "%.3g" % x


def duration(seconds):
    if seconds < 90:
        return "%.0f s" % seconds
    if seconds < 5400:
        return "%.1f min" % (seconds / 60)
    return "%.2f h" % (seconds / 3600)


# --------------------------------------------------------------------------------------------------
# The simulated player

class Game:
    """The headless game: one command per line, one JSON line back."""

    def __init__(self, binary, data_dir):
        # No time server: the clock stays local, which the allies do not need. The zones reseed the
        # random draws at every level, so a run is the same whatever the starting seed.
        args = [binary, "--headless", "--data-dir", data_dir, "--config-dir", data_dir, "--seed", "1",
                "--ntp-server", "127.0.0.1:9"]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, bufsize=1)

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("the game ended while answering %r" % command)
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("%s -> %s" % (command, answer["error"]))
        return answer

    def close(self):
        try:
            self.send("quit")
        except (RuntimeError, BrokenPipeError):
            pass
        self.proc.wait(timeout=30)


class Player:
    """Buys greedily: whatever pays back soonest, counting the wait for the gold it needs."""

    def __init__(self, game, configs, taps_per_second):
        self.game = game
        self.configs = configs
        self.taps = taps_per_second
        self.purchases = {"player": 0, "ally": 0, "skill": 0, "boss": 0}
        self.first_bought = {}  # ally number -> (game seconds, level of the game) of its first level
        self.seconds = 0

    # Expected damage per second that each choice adds, from the figures the console shows.
    def options(self, s):
        p = s["player"]
        allies = s["allies"]
        tap_factor = self.taps * (1 + p["critChance"] * (p["critDamage"] - 1))
        tap_mult = p["damage"] / max(p["baseDamage"] + self.allies_tap_damage(s), 1e-300)
        share = self.tap_share(s)
        gold_factor = self.gold_factor(s)
        out = []
        # The player's ship: its next level's damage, for every tap.
        base = p["baseDamage"]
        stepped = base + 1 if base < 15 else base * 1.0800000429153442
        out.append(("buy player 1", p["levelUpCost"], (stepped - base) * tap_mult * tap_factor))
        shared = self.shared_ally_factor(s)
        buyable_next = True
        for i, a in enumerate(allies):
            c = self.configs[i]
            if a["level"] == 0 and not buyable_next:
                continue  # the panels show one unbought ally at a time
            if a["level"] == 0:
                buyable_next = False
            own = self.own_factor(i, a)
            # The DPS a level adds, and what that adds to every tap through the allies' tap share.
            per_level = c["baseDamage"] * c["shotsPerSecond"] * own * shared
            if a["level"] % 1000 == 0 and a["level"] > 0:
                per_level = 0  # the evolution: far beyond a first run
            gain = per_level * (1 + share * tap_mult * self.taps)
            out.append(("buy ally %d 1" % i, a["levelUpCost"], gain))
            for j, bought in enumerate(a["skills"]):
                level = SKILL_LEVELS[j]
                if bought or a["level"] < level:
                    continue
                kind = KINDS[c["skillConfig"][j]["skillType"]]
                value = c["skillConfig"][j]["skillValue"]
                cost = math.floor(c["baseLevelUpCost"]) * 5 * 1.0499999523162842 ** level
                gain = self.skill_gain(kind, value, i, a, s, tap_factor, tap_mult, share, shared, gold_factor)
                out.append(("skill %d %d" % (i, j), cost, gain))
        return out

    def skill_gain(self, kind, value, i, a, s, tap_factor, tap_mult, share, shared, gold_factor):
        p = s["player"]
        total = s["totalDps"]
        tap_dps = p["damage"] * tap_factor
        everything = total + tap_dps
        if kind == "damageMultiplier":
            return a["dps"] * value * (1 + share * tap_mult * self.taps)
        if kind == "alliesDamageMultiplier":
            return total * value / shared * (1 + share * tap_mult * self.taps)
        if kind == "alliesTapDamage":
            return total * value * tap_mult * self.taps
        if kind == "tapMultiplier":
            return tap_dps * value / tap_mult
        if kind == "increaseGold":
            return everything * value / (1 + sum(v for _, v in self.bought(s, "increaseGold")))
        if kind == "tapCriticalChance":
            return p["damage"] * self.taps * value * (p["critDamage"] - 1)
        if kind == "tapCriticalDamage":
            return p["damage"] * self.taps * p["critChance"] * value
        c, x = self.extra_gold(s)
        if kind == "extraGoldChance":
            return everything * ((1 - c - value) + (c + value) * 10 * x) / gold_factor - everything
        if kind == "extraGoldAmount":
            return everything * ((1 - c) + c * 10 * (x + value)) / gold_factor - everything
        return 0

    # Figures the console does not list, rebuilt from the skills bought so far.
    def bought(self, s, kind):
        total = []
        for i, a in enumerate(s["allies"]):
            for j, b in enumerate(a["skills"]):
                if b and KINDS[self.configs[i]["skillConfig"][j]["skillType"]] == kind:
                    total.append((i, self.configs[i]["skillConfig"][j]["skillValue"]))
        return total

    def shared_ally_factor(self, s):
        return 1 + sum(v for _, v in self.bought(s, "alliesDamageMultiplier"))

    def own_factor(self, i, a):
        f = 1.0
        for j, b in enumerate(a["skills"]):
            if b and KINDS[self.configs[i]["skillConfig"][j]["skillType"]] == "damageMultiplier":
                f *= 1 + self.configs[i]["skillConfig"][j]["skillValue"]
        return f

    def tap_share(self, s):
        return sum(v for _, v in self.bought(s, "alliesTapDamage"))

    def allies_tap_damage(self, s):
        return s["totalDps"] * self.tap_share(s)

    def extra_gold(self, s):
        c = 0.01 + sum(v for _, v in self.bought(s, "extraGoldChance"))
        x = 1 + sum(v for _, v in self.bought(s, "extraGoldAmount"))
        return c, x

    def gold_factor(self, s):
        c, x = self.extra_gold(s)
        return (1 - c) + c * 10 * x

    def spend(self, s, income):
        """Buys while the best choice is affordable; returns the fresh state."""
        for _ in range(10000):
            best = None
            for command, cost, gain in self.options(s):
                if gain <= 0 or cost <= 0:
                    continue
                wait = max(0.0, cost - s["gold"]) / max(income, 1e-9)
                payback = cost / (gain * GOLD_PER_DAMAGE)
                score = wait + payback
                if best is None or score < best[0]:
                    best = (score, command, cost)
            if best is None or best[2] > s["gold"]:
                return s
            answer = self.game.send(best[1])
            if not answer.get("bought"):
                return s
            words = best[1].split()
            self.purchases[words[0] if words[0] == "skill" else words[1]] += 1
            if words[1] == "ally" and answer["level"] == 1:
                self.first_bought[int(words[2]) + 1] = (self.seconds, s["level"])
            s = self.game.send("state")
        return s


def simulate(binary, levels, taps, hours, data_dir):
    configs = load_config(CONFIG)
    game = Game(binary, data_dir)
    player = Player(game, configs, taps)
    targets = sorted(levels)
    reached = {}
    s = game.send("state")
    seconds = 0
    income = 1.0
    last_gold_total = s["stats"]["gold"]
    try:
        while targets and seconds < hours * 3600:
            game.send("tap %d" % taps)
            game.send("advance 1")
            seconds += 1
            player.seconds = seconds
            s = game.send("state")
            earned = s["stats"]["gold"] - last_gold_total
            last_gold_total = s["stats"]["gold"]
            income = 0.9 * income + 0.1 * earned
            while targets and s["level"] >= targets[0]:
                reached[targets.pop(0)] = (seconds, summary(s))
            s = player.spend(s, income)
            if s["stage"] == "preBoss":
                hp = s["enemy"]["maxHitPoints"] * 7 if s["enemy"] else 0
                dps = s["totalDps"] + s["player"]["damage"] * taps
                if hp and dps * 25 >= hp:
                    game.send("boss")
                    player.purchases["boss"] += 1
    finally:
        game.close()
    return reached, seconds, player


def summary(s):
    bought = [a for a in s["allies"] if a["level"] > 0]
    return {
        "player": s["player"]["level"],
        "allies": len(bought),
        "levels": [a["level"] for a in bought],
        "skills": sum(sum(1 for b in a["skills"] if b) for a in s["allies"]),
        "totalDps": s["totalDps"],
        "tap": s["player"]["damage"],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    g = sub.add_parser("generate", help="write the ally configuration from the curve")
    g.add_argument("--out", default=CONFIG)
    t = sub.add_parser("table", help="print the curve of the configuration as a table")
    t.add_argument("--config", default=CONFIG)
    r = sub.add_parser("simulate", help="play greedily through the headless console")
    r.add_argument("--binary", default=os.path.join(ROOT, "build", "starwake"))
    r.add_argument("--levels", default="10,25,50")
    r.add_argument("--taps", type=int, default=5, help="taps per second")
    r.add_argument("--hours", type=float, default=12, help="give up after this much game time")
    r.add_argument("--data-dir", help="the game's data and settings folder (default: a fresh temporary one, "
                   "so no saved game is picked up)")
    args = parser.parse_args()

    if args.command == "generate":
        generate(args.out)
    elif args.command == "table":
        table(args.config)
    else:
        data_dir = args.data_dir or tempfile.mkdtemp(prefix="starwake-balance-")
        os.makedirs(data_dir, exist_ok=True)
        levels = [int(x) for x in args.levels.split(",")]
        try:
            reached, seconds, player = simulate(args.binary, levels, args.taps, args.hours, data_dir)
        finally:
            if not args.data_dir:
                shutil.rmtree(data_dir, ignore_errors=True)
        for level in sorted(levels):
            if level in reached:
                t, state = reached[level]
                print("level %d after %s: %s" % (level, duration(t), json.dumps(state)))
            else:
                print("level %d not reached in %s" % (level, duration(seconds)))
        print("purchases: %s" % json.dumps(player.purchases))
        for ally, (t, level) in sorted(player.first_bought.items()):
            print("ally %d bought at level %d after %s" % (ally, level, duration(t)))
        return 0 if len(reached) == len(levels) else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
