#!/usr/bin/env python3
"""Compares screenshots of the zelvora window with each other and with the
frames zelvora-replay writes.

    shots.py diff A.png B.png AREA
        prints how many pixels of AREA differ between the two pictures.
    shots.py match FRAMES-DIR MANIFEST
        MANIFEST has one line per screenshot, "NAME LO HI AREA": NAME.png lies
        beside the manifest and was taken while the game's trace went from tick
        LO to tick HI. A screenshot matches when AREA of it equals AREA of
        FRAMES-DIR/frame-<t>.png for some t from LO to HI (a later line for the
        same NAME replaces an earlier one). Prints "NAME ok T..." or
        "NAME none LO HI <why>" per screenshot; exit status 0 when all match.

AREA is "client" (the 384 x 391 client area), "outside-about" (the client area
without the About box), "about" (the About box alone) or a geometry WxH+X+Y.
"""
import os
import re
import subprocess
import sys

CLIENT_W, CLIENT_H = 384, 391
# The About box in client pixels: left, top, right, bottom (right and bottom
# excluded).
ABOUT = (33, 34, 33 + 347, 34 + 174)


def area_rects(area):
    """The area as a list of (left, top, right, bottom) rectangles."""
    if area == "client":
        return [(0, 0, CLIENT_W, CLIENT_H)]
    if area == "about":
        return [ABOUT]
    if area == "outside-about":
        left, top, right, bottom = ABOUT
        return [(0, 0, CLIENT_W, top), (0, top, left, bottom), (right, top, CLIENT_W, bottom),
                (0, bottom, CLIENT_W, CLIENT_H)]
    m = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", area)
    if not m:
        sys.exit(f"shots.py: unknown area '{area}'")
    w, h, x, y = (int(v) for v in m.groups())
    return [(x, y, x + w, y + h)]


def load(path):
    """(width, height, RGB bytes) of a picture, decoded by ImageMagick."""
    if not os.path.isfile(path):
        return None
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                         check=False).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", out)
    if not m:
        return None
    width, height = int(m.group(1)), int(m.group(2))
    data = out[m.end():]
    if len(data) < width * height * 3:
        return None
    return width, height, data


def differing(a, b, rects):
    """Pixels of the rectangles that differ; a rectangle outside either picture
    counts as wholly different."""
    count = 0
    for left, top, right, bottom in rects:
        for y in range(top, bottom):
            if y >= a[1] or y >= b[1] or right > a[0] or right > b[0]:
                count += right - left
                continue
            ra = a[2][(y * a[0] + left) * 3:(y * a[0] + right) * 3]
            rb = b[2][(y * b[0] + left) * 3:(y * b[0] + right) * 3]
            if ra == rb:
                continue
            count += sum(1 for x in range(0, len(ra), 3) if ra[x:x + 3] != rb[x:x + 3])
    return count


def diff_command(args):
    if len(args) != 3:
        sys.exit(__doc__)
    a, b = load(args[0]), load(args[1])
    if a is None or b is None:
        sys.exit(f"shots.py: cannot read {args[0] if a is None else args[1]}")
    print(differing(a, b, area_rects(args[2])))
    return 0


def match_command(args):
    if len(args) != 2:
        sys.exit(__doc__)
    frames_dir, manifest = args
    shots = {}
    with open(manifest, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if len(fields) != 4 or not fields[1].lstrip("-").isdigit() or not fields[2].isdigit():
                sys.exit(f"{manifest}:{number}: expected 'NAME LO HI AREA'")
            shots[fields[0]] = (int(fields[1]), int(fields[2]), fields[3])
    here = os.path.dirname(manifest)
    frames = {}
    all_ok = True
    for name, (lo, hi, area) in shots.items():
        shot = load(os.path.join(here, name + ".png"))
        rects = area_rects(area)
        matched, why = [], []
        if shot is None:
            why.append("screenshot unreadable")
        else:
            # Frame 0 is not a frame the runner writes; no screenshot is taken
            # that early.
            for t in range(max(lo, 1), hi + 1):
                if t not in frames:
                    frames[t] = load(os.path.join(frames_dir, f"frame-{t}.png"))
                if frames[t] is None:
                    why.append(f"frame {t} missing")
                    continue
                n = differing(shot, frames[t], rects)
                if n == 0:
                    matched.append(str(t))
                else:
                    why.append(f"frame {t}: {n} pixels differ")
        if matched:
            print(f"{name} ok {' '.join(matched)}")
        else:
            all_ok = False
            print(f"{name} none {lo} {hi} {area}: {'; '.join(why) or 'no tick in range'}")
    return 0 if all_ok else 1


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("diff", "match"):
        sys.exit(__doc__)
    return diff_command(sys.argv[2:]) if sys.argv[1] == "diff" else match_command(sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
