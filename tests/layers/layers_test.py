#!/usr/bin/python3
"""Every #include "layer/..." of src/ points at the file's own layer or at a
layer it uses (directly or through another), as the build's library graph
says: so a header-only use of a layer above, which no link would notice,
fails here.

Usage: layers_test.py SRC_DIR LAYERS_TXT
LAYERS_TXT has one line per layer, bottom first: "name: used used ...".
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def read_layers(path):
    order, uses = [], {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        name, _, rest = line.partition(":")
        order.append(name.strip())
        uses[name.strip()] = set(rest.split())
    return order, uses


def upward_includes(src, order, uses):
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".hpp", ".cc"):
            continue
        layer = path.relative_to(src).parts[0]
        if layer not in uses:
            problems.append(f"{path.relative_to(src)}: folder {layer}/ is not a layer")
            continue
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            if target == layer or target not in uses:
                continue  # its own layer, or not one of ours (<...> headers are not matched)
            if target not in uses[layer]:
                where = "above" if order.index(target) > order.index(layer) else "not used by"
                problems.append(f"{path.relative_to(src)} includes {target}/, a layer {where} {layer}")
    return problems


def main():
    src, layers_txt = pathlib.Path(sys.argv[1]), sys.argv[2]
    order, uses = read_layers(layers_txt)
    # The graph itself: a layer uses only layers below it.
    bad = [f"{a} uses {b}, which is not below it" for a in order for b in uses[a]
           if b not in order or order.index(b) >= order.index(a)]
    bad += upward_includes(src, order, uses)
    for line in bad:
        print(line)
    if bad:
        return 1
    print(f"{len(order)} layers, every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
