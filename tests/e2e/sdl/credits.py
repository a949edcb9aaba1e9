#!/usr/bin/env python3
"""Accounts for every credit of a run from its record and its replayed trace.

    credits.py RECORD TRACE [--all]

RECORD is the replay file the game wrote with --record; TRACE is what
zelvora-replay --trace printed for it (with the cues). From tick n to tick n+1
the credits change only by the drops of the arrow keys recorded at tick n
(one credit each while any is left) and by the payouts of tick n+1 (one per
coin.wav cue, 50 per coin2.wav cue). Every tick is checked against that; the
first tick that does not add up is reported. With --all every recorded arrow
key must also have taken a credit. Prints "spent S of K arrow key-downs"
(K counts only the key-downs before the last traced tick, the ones the trace
can show) and exits 0 when every tick adds up.
"""
import re
import sys

ARROWS = {"left", "right", "37", "39"}
LINE = re.compile(r"^tick=(\d+) credits=(-?\d+) .* cues=(\S+) hash=[0-9a-f]{16}$")


def read_record(path):
    arrows = {}
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            fields = text.split()
            if len(fields) != 2 or not fields[0].isdigit():
                sys.exit(f"{path}:{number}: expected '<tick> <key>'")
            if fields[1] in ARROWS:
                tick = int(fields[0])
                arrows[tick] = arrows.get(tick, 0) + 1
    return arrows


def read_trace(path):
    credits, cues = [], []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            m = LINE.match(line.rstrip("\n"))
            if not m or int(m.group(1)) != len(credits):
                sys.exit(f"{path}:{number}: expected the trace line of tick {len(credits)}")
            credits.append(int(m.group(2)))
            cues.append([] if m.group(3) == "-" else m.group(3).split(","))
    if not credits:
        sys.exit(f"{path}: no trace lines")
    return credits, cues


def main():
    args = [a for a in sys.argv[1:] if a != "--all"]
    if len(args) != 2:
        sys.exit(__doc__)
    want_all = "--all" in sys.argv[1:]
    arrows = read_record(args[0])
    credits, cues = read_trace(args[1])
    last = len(credits) - 1
    spent_total = 0
    pressed_total = 0
    for n in range(last):
        pressed = arrows.get(n, 0)
        spent = min(pressed, max(credits[n], 0))
        paid = cues[n + 1].count("coin.wav") + 50 * cues[n + 1].count("coin2.wav")
        want = credits[n] - spent + paid
        if credits[n + 1] != want:
            print(f"{args[1]}: tick {n + 1}: credits {credits[n + 1]}, but {credits[n]} at tick {n}"
                  f" - {spent} for {pressed} arrow key-down(s) + {paid} paid out = {want}")
            return 1
        if want_all and spent != pressed:
            print(f"{args[0]}: tick {n}: {pressed} arrow key-down(s) but only {spent} credit(s)"
                  " left to spend")
            return 1
        spent_total += spent
        pressed_total += pressed
    print(f"spent {spent_total} of {pressed_total} arrow key-downs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
