# The Windows end-to-end test's readers of the launcher's screenshots (BMP files as SDL writes
# them) and of SDL's disk audio output (signed 16-bit stereo):
#   shots.py button SHOT             the centre "X Y" of the first-run card's crimson button
#   shots.py differ A B [ROWS]       how many pixels differ by more than rounding (in the top
#                                    ROWS rows only, when given)
#   shots.py boxes IDLE HELD...      each held shot differs from the idle one before it, and no
#                                    two of them in the same pixel (each button its own box);
#                                    IDLE of one pair may be HELD's release shot of the last
#   shots.py channels RAW            "LEFT RIGHT": the non-zero samples in each channel
#   shots.py silent-tail RAW SECONDS exit 0 when the last SECONDS hold only zero samples
import struct
import sys


def load(path):
    data = open(path, "rb").read()
    off = struct.unpack_from("<I", data, 10)[0]
    w, h = struct.unpack_from("<ii", data, 18)
    bpp = struct.unpack_from("<H", data, 28)[0]
    step, rows = bpp // 8, abs(h)
    pitch = (w * step + 3) & ~3
    pixels = []
    for y in range(rows):
        row = off + (rows - 1 - y if h > 0 else y) * pitch
        pixels.append([(data[row + x * step + 2], data[row + x * step + 1], data[row + x * step])
                       for x in range(w)])
    return w, rows, pixels


def changed(a, b, rows=None):
    wa, ha, pa = load(a)
    wb, hb, pb = load(b)
    if (wa, ha) != (wb, hb):
        return None
    return {(x, y) for y in range(min(ha, rows or ha)) for x in range(wa)
            if max(abs(c - d) for c, d in zip(pa[y][x], pb[y][x])) > 2}


def button(shot):
    w, h, px = load(shot)
    xs, ys = [], []
    for y in range(h):
        for x in range(0, w, 2):
            r, g, b = px[y][x]
            if abs(r - 204) < 14 and abs(g - 23) < 14 and abs(b - 41) < 14:
                xs.append(x)
                ys.append(y)
    print(f"{(min(xs) + max(xs)) // 2} {(min(ys) + max(ys)) // 2}" if xs else "")
    return 0


def boxes(shots):
    ok, seen = True, []
    for i in range(0, len(shots) - 1, 2):
        diff = changed(shots[i], shots[i + 1])
        if not diff:
            print(f"{shots[i + 1]}: no change from {shots[i]}")
            ok = False
            continue
        for other, name in seen:
            if diff & other:
                print(f"{shots[i + 1]} and {name} change {len(diff & other)} pixels in common")
                ok = False
        seen.append((diff, shots[i + 1]))
    return 0 if ok else 1


def samples(raw):
    data = open(raw, "rb").read()
    return struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])


def main(args):
    if args[0] == "button":
        return button(args[1])
    if args[0] == "differ":
        diff = changed(args[1], args[2], int(args[3]) if len(args) > 3 else None)
        print(len(diff) if diff is not None else 1 << 30)
        return 0
    if args[0] == "boxes":
        return boxes(args[1:])
    if args[0] == "channels":
        s = samples(args[1])
        print(sum(1 for v in s[0::2] if v), sum(1 for v in s[1::2] if v))
        return 0
    if args[0] == "silent-tail":
        s = samples(args[1])
        tail = s[-int(float(args[2]) * 48000 * 2):]
        return 0 if tail and not any(tail) else 1
    return 2


sys.exit(main(sys.argv[1:]))
