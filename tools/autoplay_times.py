#!/usr/bin/env python3
"""Game time the autoplay player needs to win each level, with and without staff.

Each run is the headless game with stored progress in memory: the level is stored, the autoplay
player boots and plays until the next level is being played. Prints one table row per level:
minutes to win for each seed, with staff ("on") and without ("solo"), and their means.

  tools/autoplay_times.py --gym build/release/gym --levels 1-10 --seeds 3 --jobs 6
  tools/autoplay_times.py --tutorial-done      the onboarding guide's steps all done before

From an empty store the onboarding guide hides the supply zones until a customer at a treadmill
asks for their kind; levels that start without a treadmill are played with the two zones
revealed, as a player reaches them. --tutorial-done stores the guide's ten flags as a player who
has played Level1 has them.
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys


TUTORIAL_FLAGS = ["IS_DRINK_HELP_SHOWN", "IS_DRINK_ARROW_HELP_SHOWN", "IS_WATER_HELP_SHOWN",
                  "IS_WATER_ARROW_HELP_SHOWN", "IS_TREADMILL_ARROW_HELP_SHOWN", "IS_MONEY_HELP_SHOWN",
                  "IS_PLACEHOLDER_HELP_SHOWN", "IS_PLACEHOLDER_ARROW_HELP_SHOWN", "IS_UPGRADE_HELP_SHOWN",
                  "IS_UPGRADE_ARROW_HELP_SHOWN"]


# Stored once the guide has revealed the supply zones. Only customers at a treadmill reveal
# them, so a level that starts without one is played as a player reaches it: with both revealed.
ZONES_REVEALED = ["IS_DRINK_HELP_SHOWN", "IS_WATER_HELP_SHOWN"]
SCENES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "assets", "scenes")


def starts_with_treadmill(level):
    with open(os.path.join(SCENES, f"Level{level}.json")) as f:
        scene = json.load(f)
    return any(o.get("template") == "Treadmill" and o.get("active", True) for o in scene["objects"])


def play(gym, level, seed, mode, limit, tutorial_done=False):
    flags = TUTORIAL_FLAGS if tutorial_done else [] if starts_with_treadmill(level) else ZONES_REVEALED
    stored = "".join(f"store {flag} 1\n" for flag in flags)
    script = f"{stored}store CURRENT_LEVEL {level}\nautoplay {mode}\nboot\nuntil-level {level + 1} {limit}\nquit\n"
    run = subprocess.run([gym, "--headless", "--memory-store", "--data-dir", "/nonexistent-gym-data",
                          "--seed", str(seed)], input=script, capture_output=True, text=True)
    start = won = None
    stall = (0.0, "")
    for line in run.stdout.splitlines():
        try:
            data = json.loads(line)
        except ValueError:
            continue
        progress = data.get("autoplay")
        if progress is None:
            continue
        if progress["level"] == level and progress.get("stall", 0) > stall[0]:
            stall = (progress["stall"], progress.get("staller", ""))
        if start is None and progress["level"] == level:
            start = data["time"]
        if won is None and progress["won"] >= 1:
            won = data["time"]
    if run.returncode != 0 or start is None or won is None:
        return None
    return (won - start) / 60.0, stall


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gym", default="build/release/gym")
    parser.add_argument("--levels", default="1-10", help="FIRST-LAST")
    parser.add_argument("--seeds", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--limit", type=float, default=7200, help="game seconds before a run gives up")
    parser.add_argument("--modes", default="on,solo", help="on (with staff), solo (without), or both")
    parser.add_argument("--tutorial-done", action="store_true", help="store the onboarding guide's flags as done")
    parser.add_argument("--stalls", action="store_true",
                        help="also print each level's longest stall of a walker (seconds, and whose)")
    args = parser.parse_args()
    first, _, last = args.levels.partition("-")
    levels = range(int(first), int(last or first) + 1)
    modes = args.modes.split(",")
    runs = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for level in levels:
            for mode in modes:
                for seed in range(1, args.seeds + 1):
                    runs[level, mode, seed] = pool.submit(play, args.gym, level, seed, mode, args.limit,
                                                           args.tutorial_done)
    titles = {"on": "with staff", "solo": "without staff"}
    print("| level | " + " | ".join(f"{titles[m]}, minutes (seeds) | mean" for m in modes) + " |")
    print("|---" * (1 + 2 * len(modes)) + "|")
    failed = False
    stalls = []
    for level in levels:
        cells = []
        for mode in modes:
            results = [runs[level, mode, seed].result() for seed in range(1, args.seeds + 1)]
            times = [r and r[0] for r in results]
            stalls += [(r[1][0], r[1][1], level, mode, seed, r[0]) for seed, r in enumerate(results, 1) if r]
            failed |= None in times
            cells.append(" ".join("-" if t is None else f"{t:.1f}" for t in times))
            done = [t for t in times if t is not None]
            cells.append(f"{statistics.mean(done):.1f}" if done else "-")
        print(f"| {level} | " + " | ".join(cells) + " |")
    if args.stalls and stalls:
        played = sum(s[5] for s in stalls) / 60.0
        worst = max(stalls)
        print(f"\nlongest stall of a walker over {played:.1f} game hours: {worst[0]:.1f} s "
              f"({worst[1]}, level {worst[2]} {worst[3]} seed {worst[4]})")
        for level in levels:
            here = [s for s in stalls if s[2] == level]
            if here:
                top = max(here)
                print(f"  level {level}: {top[0]:.1f} s ({top[1]}, {top[3]} seed {top[4]})")
    sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
