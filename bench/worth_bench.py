#!/usr/bin/python3
"""The orders of the kept set (--keep-by) against the eye: on the finds
labelled by eye in tests/data/labelled (see its README), for each order
the share of "worth a poster" and of "has form" among its first 40, over
the finds drawn at random and at the top of a hunt, and the area under the
ROC curve of "worth a poster or has form" against the rest.

The worth of each find is worked out again by this build (worth_of, beside
the program), so the figures follow the score as it is now; the other
orders take the numbers of the finds' records. At the top of a hunt the
first 40 of an order are taken from all the finds labelled there (the
first 40 of each order of the hunts, sets "top-ORDER"); where the worth's
first 40 are not all among those labelled as its top, the bench says so
(label the new ones before trusting the figure).

Then the families (search/shape_fingerprint.h): from how many families the
first 100 of each order come, without a limit and with at most
--per-family K (3) of one family before the others' (the kept set's rule,
gallery/kept_set.h), among the labelled finds and, with --hunt FILE (the
--json records of a run), among a hunt's finds.

    bench/worth_bench.py path/to/worth_of [--data FILE] [--seed S ...] [--per-class] [--hunt RECORDS]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "labelled", "finds.jsonl")
FIRST = 40
FAMILIES_FIRST = 100
CLASSES = ["worth a poster", "has form", "blob", "starburst or rays", "line", "faint dust"]
GOOD = {"worth a poster", "has form"}


def found_key(f):
    return (f["iterations"], f["seed"], f["stream"], f["candidate"])


# Best first, as --keep-by ranks (ties in the order found).
ORDERS = {
    "worth": lambda f: (-f["worth"], *found_key(f)),
    "coverage": lambda f: (-f["coverage"], *found_key(f)),
    "spread": lambda f: (-f["spread"], *found_key(f)),
    "dimension": lambda f: (-f["dimension"], *found_key(f)),
    "lyapunov": lambda f: (f["lyapunov"], *found_key(f)),
    "found": found_key,
}


def worth_of(program, codes):
    """{code: ((worth, spread, dimension, fill, solid, faint, straight), family)} from this build."""
    p = subprocess.run([program], input="".join(c + "\n" for c in codes), capture_output=True, text=True, check=True)
    out = {}
    for line in p.stdout.splitlines():
        code, *values, family = line.split()
        out[code] = (tuple(float(v) for v in values), family)
    return out


def kept_first(finds, order, per_family, count):
    """The first `count` finds as the kept set ranks them: the best find of each
    code along the order, those beyond their family's `per_family` (0: no
    limit) after all the others."""
    best = {}
    for f in sorted(finds, key=ORDERS[order]):
        best.setdefault(f["code"], f)
    ranked = list(best.values())
    if per_family:
        members = {}
        beyond = set()
        for f in ranked:
            members[f["family"]] = members.get(f["family"], 0) + 1
            if members[f["family"]] > per_family:
                beyond.add(f["code"])
        ranked = [f for f in ranked if f["code"] not in beyond] + [f for f in ranked if f["code"] in beyond]
    return ranked[:count]


def families_table(finds, per_family):
    print(f"{'order':10s} {'no limit':>9s} {'at most ' + str(per_family):>11s}")
    for order in ORDERS:
        counts = [len({f["family"] for f in kept_first(finds, order, k, FAMILIES_FIRST)}) for k in (0, per_family)]
        print(f"{order:10s} {counts[0]:9d} {counts[1]:11d}")


def auc(finds, order):
    """The area under the ROC curve of the good finds against the rest, ranked by `order`
    (the chance that a good find comes before a find that is not)."""
    ranked = sorted(finds, key=ORDERS[order])
    good = bad_after = 0
    pairs = 0
    for f in reversed(ranked):  # from the last: count the bad finds each good one comes before
        if f["label"] in GOOD:
            pairs += bad_after
            good += 1
        else:
            bad_after += 1
    bad = len(ranked) - good
    return pairs / (good * bad) if good and bad else float("nan")


def shares(finds):
    n = len(finds)
    poster = sum(f["label"] == "worth a poster" for f in finds)
    form = sum(f["label"] == "has form" for f in finds)
    return poster / n, form / n, (poster + form) / n


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("worth_of", help="the build's worth_of program")
    ap.add_argument("--data", default=DATA, help="the labelled finds (JSON lines)")
    ap.add_argument("--seed", type=int, action="append", help="only the finds of this seed (again for more)")
    ap.add_argument("--per-class", action="store_true", help="also each class's worth and measures")
    ap.add_argument("--per-family", type=int, default=3, help="the limit of one family among the best (3)")
    ap.add_argument("--hunt", help="the --json records of a hunt, for its families too")
    args = ap.parse_args()

    with open(args.data) as f:
        finds = [json.loads(line) for line in f if line.strip()]
    if args.seed:
        finds = [f for f in finds if f["seed"] in args.seed]
    if not finds:
        sys.exit("worth_bench: no labelled finds")
    measures = worth_of(args.worth_of, sorted({f["code"] for f in finds}))
    recorded = 0
    for f in finds:
        (worth, _, *picture), family = measures[f["code"]]
        recorded += "worth" in f and f["worth"] != worth
        f["worth"], f["picture"], f["family"] = worth, picture, family

    at_random = [f for f in finds if "random" in f["sets"]]
    at_top = [f for f in finds if any(s.startswith("top-") for s in f["sets"])]
    seeds = sorted({f["seed"] for f in finds})
    print(f"{len(finds)} finds labelled by eye ({os.path.relpath(args.data)}), seeds {', '.join(map(str, seeds))}:")
    print(f"  {len(at_random)} at random, {len(at_top)} among the first {FIRST} of each order of the hunts")
    print("  " + ", ".join(f"{c} {sum(f['label'] == c for f in finds)}" for c in CLASSES))
    if recorded:
        print(f"  ({recorded} finds' worth differs from their record's: the score has changed since)")
    print()
    print(f"The first {FIRST} of each order: the share worth a poster, with form, and both; the area under the ROC")
    print('curve of "worth a poster or has form" against the rest, over the finds at random and over all labelled:')
    print()
    header = f"{'':10s} {'at random':^31s}   {'at the top of a hunt':^22s}   {'ROC area':^15s}"
    print(header)
    print(f"{'order':10s} {'n':>4s} {'poster':>8s} {'form':>8s} {'both':>8s}   {'poster':>6s} {'form':>6s} {'both':>6s}"
          f"   {'random':>7s} {'all':>7s}")
    untrusted = []
    for order, key in ORDERS.items():
        first = sorted(at_random, key=key)[:FIRST]
        top = sorted(at_top, key=key)[:FIRST]
        labelled_top = {f["code"] for f in at_top if "top-" + order in f["sets"]}
        if labelled_top and not {f["code"] for f in top} <= labelled_top:
            untrusted.append(order)
        r = shares(first) if first else (float("nan"),) * 3
        t = shares(top) if top else (float("nan"),) * 3
        print(f"{order:10s} {len(first):4d} {r[0]:8.1%} {r[1]:8.1%} {r[2]:8.1%}   {t[0]:6.1%} {t[1]:6.1%} {t[2]:6.1%}"
              f"   {auc(at_random, order):7.3f} {auc(finds, order):7.3f}")
    for order in untrusted:
        print(f"  (the first {FIRST} by {order} at the top of the hunts are not all labelled as its top:"
              " label the finds the hunts' records rank there now)")

    print()
    print(f"Families: of how many the first {FAMILIES_FIRST} of each order come, without a limit and with at most "
          f"{args.per_family} of one")
    print(f"family before the others' (--per-family {args.per_family}), among the {len(finds)} labelled finds:")
    print()
    families_table(finds, args.per_family)
    if args.hunt:
        with open(args.hunt) as f:
            hunt = [json.loads(line) for line in f if line.strip()]
        hunt = [h for h in hunt if "code" in h]
        seed = next((json.loads(line)["summary"].get("seed") for line in open(args.hunt) if '"summary"' in line), 0)
        for h in hunt:
            h["seed"] = seed
        # The families of the finds each order may reach (its first few thousand).
        reach = set()
        for order, key in ORDERS.items():
            reach.update(h["code"] for h in sorted(hunt, key=key)[:3000])
        hunt = [h for h in hunt if h["code"] in reach]
        of_hunt = worth_of(args.worth_of, sorted(reach))
        for h in hunt:
            h["family"] = of_hunt[h["code"]][1]
        print()
        print(f"... and among the finds of the hunt {os.path.relpath(args.hunt)}:")
        print()
        families_table(hunt, args.per_family)

    if args.per_class:
        print()
        print("Each class: the median worth and measures of its picture (search/picture_worth.h)")
        names = ["worth", "dimension", "fill", "solid", "faint", "straight"]
        print(f"{'class':18s} {'n':>4s} " + " ".join(f"{n:>9s}" for n in names))
        for c in CLASSES:
            of = [f for f in finds if f["label"] == c]
            if not of:
                continue
            cols = [statistics.median(f["worth"] for f in of)] + [statistics.median(f["picture"][k] for f in of)
                                                                  for k in range(5)]
            print(f"{c:18s} {len(of):4d} " + " ".join(f"{v:9.3f}" for v in cols))


if __name__ == "__main__":
    main()
