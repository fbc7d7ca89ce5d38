#!/usr/bin/env python3
"""Plays Starwake in its window the way a greedy new player would, for checking a long session by eye.

It starts the game with --console on an X display (run it under xvfb-run -a, as below),
clicks the enemy with xdotool, and every few seconds reads the game's state and interface through the
console and clicks the panels' buttons: the cheapest affordable purchase among the player's ship, the
bought allies and the next ally, "Unlock skills" when it lights up, and "Fight boss" a while after a boss
got away. All purchases go through real clicks on the window; the console is only its eyes. It saves a
screenshot every SHOT_EVERY seconds and prints one line of progress per check.

    xvfb-run -a -s "-screen 0 540x960x24" tools/playbot.py --minutes 30 --idle-minutes 5 --out /tmp/play build/starwake
"""
import argparse
import json
import os
import select
import subprocess
import sys
import tempfile
import time

CANVAS_W, CANVAS_H = 1080.0, 1920.0
SKILL_LEVELS = [10, 25, 50, 75, 100, 150, 250, 400, 650, 900]
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


class Game:
    def __init__(self, binary, folder):
        args = [binary, "--console", "--data-dir", folder + "/data", "--config-dir", folder + "/config",
                "--ntp-server", "127.0.0.1:9"]
        env = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        self.stderr = open(folder + "/stderr.txt", "w")
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.stderr,
                                     env=env, text=True, bufsize=1)
        self.window = None
        self.size = None

    def send(self, command, timeout=30):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            raise RuntimeError("no answer to " + command)
        line = self.proc.stdout.readline()
        return json.loads(line)

    def find_window(self, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            out = subprocess.run(["xdotool", "search", "--name", "^Starwake$"], capture_output=True, text=True)
            ids = out.stdout.split()
            if ids:
                self.window = ids[-1]
                geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window],
                                     capture_output=True, text=True).stdout
                values = dict(l.split("=") for l in geo.split())
                self.size = (int(values["WIDTH"]), int(values["HEIGHT"]))
                return
            time.sleep(0.5)
        raise RuntimeError("no window")

    def to_window(self, cx, cy):
        # The canvas is fitted into the window and centred (letterboxed).
        w, h = self.size
        scale = min(w / CANVAS_W, h / CANVAS_H)
        ox, oy = (w - CANVAS_W * scale) / 2, (h - CANVAS_H * scale) / 2
        return int(ox + cx * scale), int(oy + cy * scale)

    def click_canvas(self, cx, cy, count=1):
        x, y = self.to_window(cx, cy)
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y),
                        "click", "--repeat", str(count), "--delay", "60", "1"], check=True)

    def scroll_canvas(self, cx, cy, down, steps):
        x, y = self.to_window(cx, cy)
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y),
                        "click", "--repeat", str(steps), "--delay", "40", "5" if down else "4"], check=True)

    def click_widget(self, node):
        x, y, w, h = node["rect"]
        self.click_canvas(x + w / 2, y + h / 2)

    def ui(self, path=""):
        return self.send("ui " + path if path else "ui")

    def screenshot(self, path):
        # The window's console writes the next frame drawn as a picture.
        answer = self.send("screenshot " + path)
        if "error" in answer:
            print("screenshot failed:", answer["error"], file=sys.stderr)


def find(node, name):
    if node["path"].endswith("/" + name) or node["path"] == name:
        return node
    for c in node.get("children", []):
        hit = find(c, name)
        if hit:
            return hit
    return None


def visible_children(node):
    return [c for c in node.get("children", []) if c["visible"]]


class Bot:
    def __init__(self, game, out):
        self.game = game
        self.out = out
        self.boss_lost_at = None
        self.purchases = []
        # A skill costs five times its ally's first price, grown by 5 % for every level it needs.
        with open(os.path.join(RESOURCES, "Config", "Config.json")) as f:
            configs = json.load(f)["configs"]
        self.skill_costs = [[int(c["baseLevelUpCost"]) * 5 * 1.05 ** level for level in SKILL_LEVELS] for c in configs]

    def open_tab(self, tab):
        hud = self.game.ui("HUD/Tabs/" + tab)
        if not hud["visible"]:
            self.game.click_widget(self.game.ui("HUD/TabBar/" + tab + "Button"))
            time.sleep(0.4)

    def panel_button(self, tab, index):
        """The panel's main buy button, scrolled into view; None when the panel is not listed."""
        for _ in range(12):
            lst = self.game.ui("HUD/Tabs/" + tab + "/List")
            panels = visible_children(lst)
            if index >= len(panels):
                return None
            button = find(panels[index], "levelUpButton")
            lx, ly, lw, lh = lst["rect"]
            bx, by, bw, bh = button["rect"]
            if by >= ly and by + bh <= ly + lh:
                return button if button["visible"] and button["enabled"] else None
            self.game.scroll_canvas(lx + lw / 2, ly + lh / 2, by > ly, 2)
            time.sleep(0.3)
        return None

    def buy(self, tab, index, tens=False):
        button = self.panel_button(tab, index)
        if button is None:
            return False
        if not tens:
            self.game.click_widget(button)
            time.sleep(0.5)  # a quick second click would bring out the extended buttons
            return True
        # Two quick clicks bring out the x10 / x100 / max buttons beside it; take x10 when it is lit.
        x, y, w, h = button["rect"]
        self.game.click_canvas(x + w / 2, y + h / 2, 2)
        time.sleep(0.3)
        panel = visible_children(self.game.ui("HUD/Tabs/" + tab + "/List"))[index]
        ten = find(panel, "levelUpButton10")
        if ten and ten["visible"] and ten["enabled"]:
            self.game.click_widget(ten)
            self.purchases.append("x10")
        time.sleep(0.5)
        return True

    def skills_by_hand(self, ally_index):
        """Opens the ally's window and clicks every lit Unlock button in its skill rows."""
        panel = visible_children(self.game.ui("HUD/Tabs/AlliesTab/List"))[ally_index]
        self.panel_button("AlliesTab", ally_index)  # scrolls it into view
        panel = visible_children(self.game.ui("HUD/Tabs/AlliesTab/List"))[ally_index]
        self.game.click_widget(find(panel, "infoButton"))
        time.sleep(0.6)
        bought = 0
        for _ in range(10):
            rows = self.game.ui("HUD/AllyInfo/Box/scrollbar")
            lit = [find(r, "buttonUnlock") for r in visible_children(rows)]
            lit = [b for b in lit if b and b["visible"] and b["enabled"]]
            if not lit:
                break
            self.game.click_widget(lit[0])
            bought += 1
            time.sleep(0.5)
        time.sleep(1.5)  # long enough for a screenshot of the window
        self.game.click_widget(self.game.ui("HUD/AllyInfo/Box/closeButton"))
        time.sleep(0.4)
        return bought

    def next_skill_cost(self, state):
        """The price of the cheapest skill that an ally's level already unlocks, or None."""
        best = None
        for i, ally in enumerate(state["allies"]):
            if not ally["active"]:
                continue
            for j, bought in enumerate(ally["skills"]):
                if bought or ally["level"] < SKILL_LEVELS[j]:
                    continue
                cost = self.skill_costs[i][j]
                best = cost if best is None else min(best, cost)
                break
        return best

    def shop(self, state):
        # Greedy with a little patience: the cheapest purchase goes first, but the next ally and the
        # skills count at half their price, so the player saves up for them rather than spending every
        # coin on single levels.
        for _ in range(8):
            gold = state["gold"]
            choices = [(state["player"]["levelUpCost"], state["player"]["levelUpCost"], "PlayerTab", 0)]
            allies = state["allies"]
            for i, ally in enumerate(allies):
                if ally["active"]:
                    choices.append((ally["levelUpCost"], ally["levelUpCost"], "AlliesTab", i))
                else:
                    choices.append((ally["levelUpCost"] * 0.5, ally["levelUpCost"], "AlliesTab", i))
                    break
            skill = self.next_skill_cost(state)
            if skill is not None:
                choices.append((skill * 0.5, skill, "skills", 0))
            _, cost, tab, index = min(choices)
            if cost > gold:
                break  # saving up
            if tab == "skills":
                self.buy_skills(state)
            else:
                self.open_tab(tab)
                if not self.buy(tab, index, tens=cost * 40 < gold):
                    break
                self.purchases.append(tab[:-3].lower() + (" %d" % (index + 1) if tab == "AlliesTab" else ""))
            state = self.game.send("state")

    def buy_skills(self, state):
        self.open_tab("AlliesTab")
        unlock = self.game.ui("HUD/Tabs/AlliesTab/UnlockSkills")
        # Early on the player picks skills in an ally's window; later the unlock-all button.
        if self.purchases.count("skills") < 3:
            for i, ally in enumerate(state["allies"]):
                if ally["active"] and self.skills_by_hand(i):
                    break
        elif unlock["enabled"]:
            self.game.click_widget(unlock)
            time.sleep(0.5)
        self.purchases.append("skills")

    def boss(self, state):
        fight = self.game.ui("HUD/BossFight")
        if fight["visible"]:
            if self.boss_lost_at is None:
                self.boss_lost_at = time.time()
            elif time.time() - self.boss_lost_at > 40:
                self.close_tabs()
                self.game.click_widget(fight)
                self.boss_lost_at = None
        else:
            self.boss_lost_at = None

    def close_tabs(self):
        for tab in ("PlayerTab", "AlliesTab"):
            if self.game.ui("HUD/Tabs/" + tab)["visible"]:
                self.game.click_widget(self.game.ui("HUD/Tabs/" + tab + "/closeButton"))
                time.sleep(0.3)

    def tap(self, seconds):
        # Taps land on the enemy, above an open tab's page.
        end = time.time() + seconds
        while time.time() < end:
            self.game.click_canvas(540, 820, 8)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--idle-minutes", type=float, default=5)
    parser.add_argument("--shot-every", type=float, default=60)
    parser.add_argument("--out", default="/tmp/playbot")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="playbot-")
    game = Game(args.binary, folder)
    game.find_window()
    game.send("state", timeout=120)
    bot = Bot(game, args.out)
    start = time.time()
    next_shot = start
    shots = 0
    log = open(os.path.join(args.out, "progress.txt"), "w")

    def report(phase):
        s = game.send("state")
        line = "%s t=%5.1f min level=%d stage=%s gold=%.4g player=%d allies=%s skills=%d totalDps=%.4g bought=%d" % (
            phase, (time.time() - start) / 60, s["level"], s["stage"], s["gold"], s["player"]["level"],
            [a["level"] for a in s["allies"] if a["active"]],
            sum(sum(a["skills"]) for a in s["allies"]), s["totalDps"], len(bot.purchases))
        print(line, flush=True)
        log.write(line + "\n")
        log.flush()
        return s

    def maybe_shot(tag):
        nonlocal next_shot, shots
        if time.time() >= next_shot:
            game.screenshot(os.path.join(args.out, "%s-%03d.png" % (tag, shots)))
            shots += 1
            next_shot = time.time() + args.shot_every

    while time.time() - start < args.minutes * 60:
        bot.tap(4)
        state = report("play")
        bot.shop(state)
        bot.boss(state)
        maybe_shot("play")
    bot.close_tabs()
    idle_start = time.time()
    while time.time() - idle_start < args.idle_minutes * 60:
        time.sleep(20)
        state = report("idle")
        maybe_shot("idle")
    game.screenshot(os.path.join(args.out, "final.png"))
    game.send("quit")
    game.proc.wait(timeout=30)
    print("purchases:", " ".join(bot.purchases))


if __name__ == "__main__":
    sys.exit(main())
