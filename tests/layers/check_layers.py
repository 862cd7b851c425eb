#!/usr/bin/env python3
"""Checks the source tree's layering from its #include lines.

Two rules hold:
  1. A folder of src/core includes only folders at its own layer or below (LAYERS, lowest
     first). The core includes nothing of src/gui or src/cli, and src/cli nothing of src/gui.
  2. No circle across units: a header and the source file of the same name are one unit,
     and a unit depends on every unit whose header it includes. A circle (A needs B, B
     needs A, possibly through others) is reported with its members.

Prints every violation and exits with 1 when there is one; 0 otherwise.
Usage: check_layers.py [source root]   (default: the project's src/)
"""
import os
import re
import sys

LAYERS = ["platform", "text", "settings", "list", "tags", "media", "rules", "rename", "session"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def source_files(root):
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.join(folder, name)


def resolve(root, including, target):
    """The file an include line names, relative to root, or None for one outside the tree
    (generated headers such as ui_*.h, system headers in quotes)."""
    for base in (os.path.dirname(including), os.path.join(root, "core"), os.path.join(root, "gui"),
                 os.path.join(root, "cli"), root):
        path = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(path):
            return os.path.relpath(path, root)
    return None


def unit_of(relpath):
    return os.path.splitext(relpath)[0]


def folder_of(relpath):
    parts = relpath.split(os.sep)
    if parts[0] == "core" and len(parts) > 2:
        return parts[1]
    return None


def layer_violations(root, edges):
    problems = []
    for src, dst in edges:
        top_src, top_dst = src.split(os.sep)[0], dst.split(os.sep)[0]
        if top_src == "core" and top_dst != "core":
            problems.append(f"{src} includes {dst}: the core includes no front end")
            continue
        if top_src == "cli" and top_dst == "gui":
            problems.append(f"{src} includes {dst}: the command line includes no window code")
            continue
        a, b = folder_of(src), folder_of(dst)
        if a is None or b is None or a == b:
            continue
        if a not in LAYERS or b not in LAYERS:
            problems.append(f"{src} includes {dst}: core/{a if a not in LAYERS else b}/ has no layer")
        elif LAYERS.index(b) > LAYERS.index(a):
            problems.append(f"{src} includes {dst}: core/{a}/ is below core/{b}/")
    return problems


def circles(units):
    """Strongly connected components of more than one unit (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(units):
        if start in index:
            continue
        work = [(start, iter(sorted(units[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in units:
                    continue
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(units[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "src"))
    edges = []
    units = {}
    for path in source_files(root):
        rel = os.path.relpath(path, root)
        units.setdefault(unit_of(rel), set())
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            dst = resolve(root, path, target)
            if dst is None or dst == rel:
                continue
            edges.append((rel, dst))
            if unit_of(dst) != unit_of(rel):
                units[unit_of(rel)].add(unit_of(dst))

    problems = layer_violations(root, edges)
    for component in circles(units):
        problems.append("circle across files: " + " -> ".join(component))
    for p in sorted(set(problems)):
        print(p)
    if problems:
        return 1
    print(f"{len(units)} units, {len(edges)} includes: layers hold, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
