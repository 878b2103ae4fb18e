#!/usr/bin/python3
"""Makes a synthetic gallery folder, as a search with --gallery leaves it,
for the browser tests and the benchmark.

  make_gallery.py make DIR --finds N [--sources S] [--running] [--missing I ...]
                           [--images K] [--seed N] [--keep K [--no-catalogue]] [--families F]
  make_gallery.py rewrite DIR --source I --finds M [--ended] [--keep K]

`make` writes DIR/index.html (the page the build assembled, with its list
of data scripts filled in: $IFS_GALLERY_PAGE, else the one beside
$IFS_SEARCH in its build), per source a data script and a catalogue, and the
images. The N finds are dealt out over S sources (find k to source k mod S);
sources named by --missing are listed in the page but not written.
`rewrite` writes source I's data script and catalogue anew with its first M
finds, as the program does while its run goes on; --ended marks its run
ended. The finds are the same for the same seed, whichever command writes
them. K different pictures stand for all finds (hard links under each
find's name), so ten thousand finds stay quick to make.

With --keep K a source's data are those of a run that keeps the pictures
of its best K finds by dimension (version 3): an index with the count and
the histograms of all its finds, chunks of rows of a thousand, the rows
since and the kept rows; its rows are the finds that were among the best K
when found, as a run's are, and only the kept ones have pictures.
--no-catalogue leaves the catalogues out (the page does not read them).
With --families F every find has a worth and one of F families (as a run
of this version writes them; without it the finds are those of a run made
before either was recorded).

DIR/synthetic.json keeps the parameters for `rewrite`.
"""

import argparse
import heapq
import json
import math
import os
import random
import shutil
import sys
from pathlib import Path

from PIL import Image

HERE = Path(__file__).resolve().parent
PLACEHOLDER = "/*IFS_GALLERY_SOURCES*/[]"
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXY"
JOBS = 2                     # jobs per source; source i runs streams 2i, 2i+1


def source_names(index, count):
    """(source id, data script, catalogue) of source `index` of `count`."""
    if count == 1:
        return "catalogue", "gallery-data.js", "catalogue.jsonl"
    tag = f"{index}-of-{count}"
    return f"catalogue-{tag}", f"gallery-data-{tag}.js", f"catalogue-{tag}.jsonl"


def find_record(seed, source, seq, families=0):
    """The seq-th find of a source: the same numbers every time; with
    `families`, its worth and its family too."""
    rng = random.Random(f"{seed}:{source}:{seq}")
    code = "a" + "".join(rng.choice(LETTERS) for _ in range(12))
    job = seq % JOBS
    return {
        "code": code,
        "file": "" if rng.random() < 0.05 else code[:8] + ".PCX",
        "png": code + ".png",
        "thumb": "thumbs/" + code + ".png",
        "lyapunov": round(rng.uniform(-0.95, -0.01), 5),
        "dimension": round(rng.uniform(1.02, 1.98), 4),
        "candidate": seq * 40 + rng.randint(1, 39),
        "iterations": rng.randint(100_000, 6_000_000),
        "seed": seed,
        "stream": source * JOBS + job,
        "job": job,
        # The measures of form, drawn after the others so that those stay as they were.
        "coverage": round(rng.uniform(0.001, 0.6), 4),
        "spread": round(rng.random() ** 2, 4),
        "balance": round(rng.random(), 4),
    } | ({
        # Drawn last, so that the others stay as they were.
        "worth": round(rng.random(), 4),
        "family": f"fam{rng.randrange(families):03d}",
    } if families else {})


def run_of(seed, source, count, finds, ended):
    candidates = (finds[-1]["candidate"] + 7) if finds else 11
    rejected_total = candidates - len(finds)
    shares = {"escaped": 0.42, "dimension": 0.2, "lyapunov": 0.18, "both": 0.12, "degenerate": 0.05}
    rejected = {k: int(rejected_total * v) for k, v in shares.items()}
    rejected["picks"] = rejected_total - sum(rejected.values())
    shard = f"{source}/{count}" if count > 1 else ""
    command = f"ifs-search --seed {seed} --jobs {JOBS}" + (f" --shard {shard}" if shard else "") + " --gallery"
    return {
        "seed": seed, "jobs": JOBS, "shard": shard,
        "streams": [source * JOBS + j for j in range(JOBS)],
        "ended": ended, "command": command,
        "summary": {"candidates": candidates, "accepted": len(finds),
                    "iterations": sum(f["iterations"] for f in finds),
                    "seconds": round(0.05 * candidates, 2), "rejected": rejected},
    }


def write_atomically(path, text):
    tmp = path.with_name(path.name + ".tmp")
    with open(tmp, "w", encoding="utf-8") as out:
        out.write(text)
        out.flush()
        os.fsync(out.fileno())
    os.replace(tmp, path)


def attractor_picture(rng):
    """An 800 x 600 indexed picture of a random two-map affine attractor."""
    maps = []
    for _ in range(2):
        a, b, c, d = (rng.uniform(-1, 1) for _ in range(4))
        norm = math.sqrt(a * a + b * b + c * c + d * d)
        k = rng.uniform(0.55, 0.85) / max(norm, 1e-6) * 1.3
        maps.append((a * k, b * k, c * k, d * k, rng.uniform(-1, 1), rng.uniform(-1, 1)))
    x = y = 0.0
    points = []
    for i in range(60_000):
        m = rng.randrange(2)
        a, b, c, d, e, f = maps[m]
        x, y = a * x + b * y + e, c * x + d * y + f
        if i > 20:
            points.append((x, y, m))
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    scale = min(760 / max(x1 - x0, 1e-9), 560 / max(y1 - y0, 1e-9))
    img = Image.new("P", (800, 600), 0)
    hue = rng.uniform(0, 1)
    palette = [0, 0, 0]
    for i in range(1, 256):
        t = i / 255
        palette += [int(255 * min(1, 0.35 + t * (0.9 + 0.8 * math.sin(6.28 * (hue + k / 3))))) for k in range(3)]
    img.putpalette(palette)
    pix = img.load()
    for x, y, m in points:
        px = int(400 + (x - (x0 + x1) / 2) * scale)
        py = int(300 - (y - (y0 + y1) / 2) * scale)
        for qx, qy in ((px, py), (px + 1, py), (px, py + 1), (px + 1, py + 1)):
            if 0 <= qx < 800 and 0 <= qy < 600:
                pix[qx, qy] = min(255, pix[qx, qy] + 90 + 60 * m)
    return img


def make_pictures(folder, count, seed):
    """`count` pairs (full, thumbnail) in folder/_pictures/."""
    pool = folder / "_pictures"
    pool.mkdir(parents=True, exist_ok=True)
    pairs = []
    for i in range(count):
        full, thumb = pool / f"full-{i}.png", pool / f"thumb-{i}.png"
        if not (full.exists() and thumb.exists()):
            img = attractor_picture(random.Random(f"picture:{seed}:{i}"))
            img.save(full)
            img.convert("RGB").reduce(4).save(thumb)    # area average to 200 x 150
        pairs.append((full, thumb))
    return pairs


def link(src, dst):
    if dst.exists():
        return
    try:
        os.link(src, dst)
    except OSError:
        shutil.copyfile(src, dst)


FINEST_WIDTH = 1 / 1024
MOST_BINS = 2048
CHUNK_ROWS = 1000


def histograms_of(finds):
    """The program's histograms of all finds: fine bins, twice as wide while too many."""
    out = {}
    for key in ("lyapunov", "dimension"):
        width, bins = FINEST_WIDTH, {}
        for rec in finds:
            k = math.floor(rec[key] / width)
            bins[k] = bins.get(k, 0) + 1
            while len(bins) > MOST_BINS:
                wider = {}
                for b, n in bins.items():
                    wider[b // 2] = wider.get(b // 2, 0) + n
                bins, width = wider, width * 2
        out[key] = {"width": width, "bins": sorted([k, n] for k, n in bins.items())}
    return out


def kept_rows(finds, keep):
    """As a run keeps them by dimension: the finds that were among the best
    `keep` when found (the rows, in order) and those kept at the end."""
    heap, rows = [], []   # (dimension, seq), the worst on top
    for seq, rec in enumerate(finds):
        item = (rec["dimension"], -seq)
        if len(heap) < keep:
            heapq.heappush(heap, item)
        elif keep and item > heap[0]:
            heapq.heapreplace(heap, item)
        else:
            continue
        rows.append(seq)
    kept_seqs = {-s for _, s in heap}
    return rows, [r for r, seq in enumerate(rows) if seq in kept_seqs]


def write_source(folder, params, source, count, ended):
    seed, sources, keep = params["seed"], params["sources"], params.get("keep")
    pairs = make_pictures(folder, params["images"], seed)
    (folder / "thumbs").mkdir(exist_ok=True)
    finds = [find_record(seed, source, seq, params.get("families", 0)) for seq in range(count)]
    source_id, script, catalogue = source_names(source, sources)
    run = run_of(seed, source, sources, finds, ended)
    if keep is None:
        pictured, data = finds, {"version": 1, "source": source_id, "run": run, "finds": finds}
    else:
        rows, kept = kept_rows(finds, keep)
        records = [dict(finds[seq], seed=str(seed)) for seq in rows]
        pictured = [records[r] for r in kept]
        stem = script[:-len(".js")]
        chunks = []
        for c in range(len(records) // CHUNK_ROWS):
            name = f"{stem}.c{c:06d}.js"
            part = {"version": 3, "source": source_id, "chunk": c, "first": c * CHUNK_ROWS,
                    "rows": records[c * CHUNK_ROWS:(c + 1) * CHUNK_ROWS]}
            write_atomically(folder / name, "ifsGalleryChunk(" + json.dumps(part) + ");\n")
            chunks.append(name)
        first_tail = len(chunks) * CHUNK_ROWS
        run = dict(run, seed=str(seed), keep={"count": keep, "by": "dimension"})
        data = {"version": 3, "source": source_id, "run": run, "count": len(finds),
                "histograms": histograms_of(finds), "chunks": chunks, "first_tail_row": first_tail,
                "kept": kept, "without_pcx": [], "tail": records[first_tail:]}
    for rec in pictured:
        full, thumb = pairs[sum(map(ord, rec["code"])) % len(pairs)]
        link(full, folder / rec["png"])
        link(thumb, folder / rec["thumb"])
    if params.get("catalogue", True):
        write_atomically(folder / catalogue, "".join(json.dumps(rec) + "\n" for rec in finds))
    write_atomically(folder / script, "ifsGallery(" + json.dumps(data) + ");\n")


def built_page():
    """The page as the build assembled it (its list of fields written from the
    program's own declaration), its list of data scripts still empty."""
    if os.environ.get("IFS_GALLERY_PAGE"):
        page = Path(os.environ["IFS_GALLERY_PAGE"])
    elif os.environ.get("IFS_SEARCH"):
        page = Path(os.environ["IFS_SEARCH"]).resolve().parent / "gallery" / "index.html"
    else:
        sys.exit("make_gallery: set IFS_GALLERY_PAGE (BUILD/src/gallery/index.html) or IFS_SEARCH")
    if not page.is_file():
        sys.exit(f"make_gallery: no page at {page}: build the program first")
    return page.read_text(encoding="utf-8")


def make(args):
    folder = Path(args.dir)
    folder.mkdir(parents=True, exist_ok=True)
    params = {"seed": args.seed, "sources": args.sources, "images": args.images, "keep": args.keep,
              "catalogue": not args.no_catalogue, "families": args.families}
    write_atomically(folder / "synthetic.json", json.dumps(params) + "\n")
    scripts = [source_names(i, args.sources)[1] for i in range(args.sources)]
    page = built_page()
    if page.count(PLACEHOLDER) != 1:
        sys.exit("make_gallery: the page does not hold the sources placeholder once")
    write_atomically(folder / "index.html", page.replace(PLACEHOLDER, json.dumps(scripts)))
    for i in range(args.sources):
        if i not in args.missing:
            count = len(range(i, args.finds, args.sources))
            write_source(folder, params, i, count, not args.running)


def rewrite(args):
    folder = Path(args.dir)
    params = json.loads((folder / "synthetic.json").read_text())
    if args.keep is not None:
        params["keep"] = args.keep
    write_source(folder, params, args.source, args.finds, args.ended)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    m = sub.add_parser("make")
    m.add_argument("dir")
    m.add_argument("--finds", type=int, required=True)
    m.add_argument("--sources", type=int, default=1)
    m.add_argument("--running", action="store_true", help="runs not ended yet")
    m.add_argument("--missing", type=int, nargs="*", default=[], help="sources listed but not written")
    m.add_argument("--images", type=int, default=8, help="different pictures")
    m.add_argument("--seed", type=int, default=7)
    m.add_argument("--keep", type=int, help="the run kept pictures for its best K finds (version 3 data)")
    m.add_argument("--no-catalogue", action="store_true", help="no catalogues")
    m.add_argument("--families", type=int, default=0, help="finds with a worth and one of F families")
    m.set_defaults(run=make)
    r = sub.add_parser("rewrite")
    r.add_argument("dir")
    r.add_argument("--source", type=int, required=True)
    r.add_argument("--finds", type=int, required=True)
    r.add_argument("--ended", action="store_true")
    r.add_argument("--keep", type=int, help="as make's")
    r.set_defaults(run=rewrite)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
