#!/usr/bin/env python3
"""Fails when a circle of link-level dependencies spans two runtime folders.

Reads, with nm, the symbols each object file defines and the symbols it
uses; an object that uses a symbol another one defines depends on it. A
circle of such dependencies (a strongly connected set of objects) that holds
objects of two folders means neither folder can be linked without the
other. Arguments are static libraries (each is one folder: its objects are
its members) or object files (the folder is read off the build path).

    check_layers.py [--nm NM] LIBRARY.a|OBJECT.o ...
"""
import argparse
import os
import subprocess
import sys

# Strong definitions: code, data, read-only data, zeroed data. Weak
# definitions (inline functions, templates, vtables) are copies every user
# may hold, and local symbols link nothing.
DEFINED = set("TDBRGS")


def folder_of_object(path):
    """runtime/control/CMakeFiles/x.dir/error.cpp.o -> runtime/control;
    CMakeFiles/x.dir/runtime/control/error.cpp.o -> runtime/control."""
    parts = os.path.normpath(path).split(os.sep)
    if "CMakeFiles" in parts:
        at = parts.index("CMakeFiles")
        inside = parts[at + 2:-1]
        if inside:
            return "/".join(inside)
        return "/".join(parts[max(0, at - 2):at])
    return os.path.dirname(path)


def read_symbols(nm, path):
    """{object name: (defined set, used set)} of one library or object."""
    out = subprocess.run([nm, "-A", "-P", path], check=True, capture_output=True, text=True).stdout
    objects = {}
    for line in out.splitlines():
        # "lib.a[member.o]: name type value size" or "lib.a:member.o: name ..."
        head, _, rest = line.partition(": ")
        fields = rest.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if path.endswith(".a"):
            member = head[len(path):].strip("[]:")
        else:
            member = os.path.basename(path)
        defined, used = objects.setdefault(member, (set(), set()))
        if kind in DEFINED:
            defined.add(name)
        elif kind == "U":
            used.add(name)
    return objects


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, iterative: the list of components."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(sorted(edges[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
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
                components.append(component)
    return components


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                             capture_output=True, text=True).stdout
        return out.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return list(names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nm", default="nm")
    parser.add_argument("inputs", nargs="+")
    args = parser.parse_args()

    folder, defined, used = {}, {}, {}
    for path in args.inputs:
        group = os.path.basename(path) if path.endswith(".a") else folder_of_object(path)
        for member, (d, u) in read_symbols(args.nm, path).items():
            node = (group, member)
            folder[node] = group
            defined[node] = d
            used[node] = u
    owner = {}
    for node, names in defined.items():
        for name in names:
            owner.setdefault(name, node)
    edges = {node: set() for node in folder}
    why = {}
    for node, names in used.items():
        for name in names:
            target = owner.get(name)
            if target is not None and target != node:
                edges[node].add(target)
                why.setdefault((node, target), name)

    failed = False
    for component in strongly_connected(sorted(folder), edges):
        groups = sorted({folder[node] for node in component})
        if len(groups) < 2:
            continue
        failed = True
        members = set(component)
        print(f"a circle of {len(component)} objects spans {', '.join(groups)}:")
        crossing = sorted((a, b) for a in component for b in edges[a]
                          if b in members and folder[a] != folder[b])
        names = demangle([why[pair] for pair in crossing])
        for (a, b), name in zip(crossing, names):
            print(f"  {a[0]}/{a[1]} uses {name} from {b[0]}/{b[1]}")
    if not failed:
        print(f"no circle spans two folders ({len(folder)} objects)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
