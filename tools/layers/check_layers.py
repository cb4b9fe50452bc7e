#!/usr/bin/env python3
"""Fails when a folder calls a folder of its own layer or of a higher one.

The folders stand in one stack of layers (LAYERS, lowest first); a folder
may use only folders of lower layers. Two readings find a use:

- the #include lines of the sources (--source ROOT): a file that includes
  a header of another folder uses it, inline functions and templates
  included, which leave no symbol in the objects of the folder that holds
  them. A front end (hosts/*) sees the runtime through one header,
  HOST_API, and includes no other header of runtime/;
- the symbols of the built libraries and objects, read with nm: an object
  that uses a symbol only objects of another folder define uses that
  folder. Weak definitions (inline functions, templates) count only where
  nothing defines the symbol strongly. A front end uses only the runtime
  symbols HOST_API names (read with --source).

A library or object belongs to the folder its build path ends with (a
library sits in its folder's build folder; an object in
FOLDER/CMakeFiles/TARGET.dir/).

    check_layers.py [--source ROOT] [--nm NM] [LIBRARY.a|OBJECT.o ...]
"""
import argparse
import os
import re
import subprocess
import sys

# Lowest first. Folders of one layer are independent of each other.
LAYERS = [
    ["base"],  # plain pieces several commands share: merge rules, printable text
    ["platform"],  # the operating system
    ["runtime/control"],  # flags, wake-ups, errors, boxes, the event check
    ["runtime/lowmem"],  # emulated low memory
    ["runtime/strings"],  # the string store, VAL, the statement frame
    ["runtime/screen"],  # text pages, keyboard, INPUT
    ["runtime/files"],  # numbered files, INPUT #, PRINT #
    ["runtime/display"],  # canvases, the screen update
    ["runtime/run"],  # start-up, threads, main loop, exit; the host API
    ["hosts/window", "hosts/terminal", "hosts/script"],  # the front ends
    ["curves"],  # the curve pipeline the commands share
    ["envelope"],  # the envelope command
    ["report"],  # the report command (its curves section is an envelope)
    ["program"],  # the merge: the program body a front end runs
    ["entry"],  # main, the command line, the start of the front ends
]

# What a front end may call of the runtime, and the only runtime header it
# includes.
HOST_API = "runtime/run/host_api.h"

LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Strong definitions: code, data, read-only data, zeroed data; weak ones:
# inline functions, templates, vtables. Local symbols link nothing.
STRONG = set("TDBRGS")
WEAK = set("WVu")


def folder_of(path):
    """The layer folder a project path is in, or None: the longest folder
    of LAYERS that begins the path."""
    best = None
    for folder in LEVEL:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def upward(user, used):
    """Why folder `user` must not use folder `used`, or None."""
    if user == used:
        return None
    if LEVEL[used] > LEVEL[user]:
        return f"{used} is above {user}"
    if LEVEL[used] == LEVEL[user]:
        return f"{used} is beside {user}, in its layer"
    return None


def check_includes(root):
    """The upward and sideways #include lines under root, as messages."""
    problems, read = [], 0
    for top in sorted({folder.split("/")[0] for folder in LEVEL}):
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                user = folder_of(relative)
                if user is None:
                    continue
                read += 1
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if match:
                            problem = check_include(root, relative, user, match.group(1))
                            if problem:
                                problems.append(f"{relative}:{number} includes {match.group(1)}: {problem}")
    if read == 0:
        raise SystemExit(f"{root}: no source file in the folders of the layers")
    return problems


def check_include(root, relative, user, included):
    # The name is looked for beside the including file, then from the root
    # (the include path of every target); anything else is not ours.
    beside = os.path.normpath(os.path.join(os.path.dirname(relative), included)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, beside)):
        target = beside
    elif os.path.isfile(os.path.join(root, included)):
        target = os.path.normpath(included).replace(os.sep, "/")
    else:
        return None
    used = folder_of(target)
    if used is None:
        top = target.split("/")[0]
        return f"{top}/ is no layer" if top not in ("build",) else None
    if user.startswith("hosts/") and used.startswith("runtime/") and target != HOST_API:
        return f"a front end includes only {HOST_API} of the runtime"
    return upward(user, used)


def library_folder(path):
    """The layer folder a built library or object belongs to: the longest
    folder of LAYERS that ends its build folder (for an object, the part
    before CMakeFiles)."""
    parts = os.path.abspath(path).split(os.sep)[:-1]
    if "CMakeFiles" in parts:
        parts = parts[:parts.index("CMakeFiles")]
    best = None
    for folder in LEVEL:
        tail = folder.split("/")
        if parts[-len(tail):] == tail and (best is None or len(folder) > len(best)):
            best = folder
    return best


def read_symbols(nm, path):
    """{member: (strong set, weak set, used set)} of one library or object."""
    out = subprocess.run([nm, "-A", "-P", path], check=True, capture_output=True, text=True).stdout
    objects = {}
    for line in out.splitlines():
        # "lib.a[member.o]: name type value size" or "lib.a:member.o: name ..."
        head, _, rest = line.partition(": ")
        fields = rest.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        member = head[len(path):].strip("[]:") if path.endswith(".a") else os.path.basename(path)
        strong, weak, used = objects.setdefault(member, (set(), set(), set()))
        if kind in STRONG:
            strong.add(name)
        elif kind in WEAK:
            weak.add(name)
        elif kind == "U":
            used.add(name)
    return objects


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True,
                             text=True).stdout
        return out.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return list(names)


def host_api_names(root):
    """Every name HOST_API mentions, its #include lines left out (a header's
    name names no call)."""
    with open(os.path.join(root, HOST_API), encoding="utf-8") as header:
        text = "".join(line for line in header if not INCLUDE.match(line))
    return set(re.findall(r"[A-Za-z_]\w*", text))


def plain_name(shown):
    """wake_wait(wake_signal&, unsigned long) -> wake_wait; a::b() -> b."""
    return shown.split("(")[0].split("::")[-1].strip()


def check_symbols(nm, inputs, allowed_for_hosts=None):
    """The upward and sideways uses of symbols between the inputs' folders,
    and the runtime symbols a front end uses that allowed_for_hosts (a set
    of names, or None: any) leaves out, as messages."""
    objects = []  # (folder, where, strong, weak, used)
    for path in inputs:
        folder = library_folder(path)
        if folder is None:
            raise SystemExit(f"{path}: in no folder of the layers")
        members = read_symbols(nm, path)
        if not members:
            raise SystemExit(f"{path}: nm finds no symbols")
        for member, (strong, weak, used) in sorted(members.items()):
            where = f"{os.path.basename(path)}[{member}]" if path.endswith(".a") else os.path.basename(path)
            objects.append((folder, where, strong, weak, used))
    strong_owner, weak_owners = {}, {}
    for folder, where, strong, weak, _ in objects:
        for name in strong:
            strong_owner.setdefault(name, (folder, where))
        for name in weak:
            weak_owners.setdefault(name, []).append((folder, where))
    found = []  # (user folder, user, symbol, owner folder, owner)
    for folder, where, _, weak, used in objects:
        for name in sorted(used):
            if name in strong_owner:
                owners = [strong_owner[name]]
            else:
                owners = weak_owners.get(name, [])
            if not owners:
                continue
            # A weak symbol any folder at or below the user's defines is the
            # user's own copy too.
            allowed = [owner for owner in owners if upward(folder, owner[0]) is None]
            owner, owner_where = (allowed or owners)[0]
            if allowed and not (allowed_for_hosts is not None and folder.startswith("hosts/")
                                and owner.startswith("runtime/")):
                continue
            found.append((folder, where, name, owner, owner_where))
    names = demangle([name for _, _, name, _, _ in found])
    problems = []
    for (folder, where, _, owner, owner_where), shown in zip(found, names):
        why = upward(folder, owner)
        if why is None:
            if plain_name(shown) in allowed_for_hosts:
                continue
            why = f"{HOST_API} does not name it"
        problems.append(f"{folder}: {where} uses {shown} from {owner} ({owner_where}): {why}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", help="the source tree, whose #include lines are read")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("inputs", nargs="*", help="static libraries and object files")
    args = parser.parse_args()
    if not args.source and not args.inputs:
        parser.error("nothing to check: give --source or libraries")

    problems = []
    if args.source:
        problems += check_includes(args.source)
    # An executable's objects come from CMake as one argument, a list
    # separated by semicolons.
    inputs = [path for argument in args.inputs for path in argument.split(";") if path]
    if inputs:
        problems += check_symbols(args.nm, inputs, host_api_names(args.source) if args.source else None)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} uses break the layers")
        return 1
    print("every use goes to a lower layer"
          + (f" ({len(inputs)} libraries and objects)" if inputs else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
