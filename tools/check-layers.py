#!/usr/bin/env python3
"""Checks the layering of the game's rooms (the folders of src/game and src/services).

    tools/check-layers.py [--graph] [REPO_ROOT]

For every file of src/game and src/services it maps the #include lines to rooms and reports:
  - rooms that include each other, and any longer include circle among the rooms;
  - a game room that includes a room above it in the order below;
  - a service that includes a game room other than game/progress;
  - a file of src/game or src/services that includes a Bullet, SDL or OpenGL header;
  - a file of src/game or src/services over 1,000 lines.
From the rooms' CMakeLists.txt it reads which game_* / services_* library links which and reports
any link circle, a link that goes up the order, and an include between rooms whose libraries do
not link that way. Exit status 0 when all is well, 1 with a list of what is wrong.

The order, from the bottom; a room may use only rooms of a lower rank (services: see above).
"""

import os
import re
import sys
from collections import defaultdict

GAME_ORDER = [
    ["progress"],  # stored progress, keys, shared game types, the session links
    ["ragdoll", "effects"],
    ["props"],  # explosives, breakables, force zones, interactive props, dents
    ["modes"],  # the mode catalogue and the player's controls
    ["attacks"],  # the attack controllers and their projectiles
    ["session"],  # composes the rooms below
    ["bot"],
]
RANK = {f"game/{room}": rank for rank, rooms in enumerate(GAME_ORDER) for room in rooms}
MAX_LINES = 1000
FOREIGN = re.compile(r'#\s*include\s*[<"](btBullet|Bullet|LinearMath/|BulletCollision/|BulletDynamics/|SDL|GL/|GLES|glad|KHR/)')
INCLUDE = re.compile(r'^\s*#\s*include\s*"((?:game|services)/[^/"]+)/[^"]*"', re.M)
SOURCE_EXT = (".hpp", ".cpp", ".h", ".cc", ".inl")


def rank_of(room):
    if room.startswith("services/"):
        return None
    return RANK.get(room, None)


def room_of_lib(lib):
    for prefix, folder in (("game_", "game/"), ("services_", "services/")):
        if lib.startswith(prefix):
            return folder + lib[len(prefix) :]
    return None


def cycles(graph):
    """Strongly connected components with more than one node (Tarjan)."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def main(argv):
    show_graph = "--graph" in argv
    args = [a for a in argv if not a.startswith("--")]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    src = os.path.join(root, "src")
    problems = []

    includes = defaultdict(lambda: defaultdict(list))  # room -> included room -> [file]
    rooms = set()
    for top in ("game", "services"):
        base = os.path.join(src, top)
        for dirpath, _, files in os.walk(base):
            rel = os.path.relpath(dirpath, src).split(os.sep)
            if len(rel) < 2:
                continue  # files right in src/game or src/services belong to no room
            room = "/".join(rel[:2])
            rooms.add(room)
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                relpath = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                lines = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
                if lines > MAX_LINES:
                    problems.append(f"{relpath}: {lines} lines (more than {MAX_LINES})")
                for m in FOREIGN.finditer(text):
                    problems.append(f"{relpath}: includes an engine library header ({m.group(0).strip()})")
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    if target != room:
                        includes[room][target].append(relpath)

    # Includes: pairs, circles, direction.
    graph = {room: set(targets) for room, targets in includes.items()}
    for a in sorted(graph):
        for b in sorted(graph[a]):
            if a < b and a in graph.get(b, ()):
                problems.append(
                    f"include circle: {a} <-> {b} ({includes[a][b][0]} includes {b}; {includes[b][a][0]} includes {a})"
                )
    for comp in cycles(graph):
        if len(comp) > 2:
            problems.append("include circle among " + ", ".join(comp))
    for a in sorted(includes):
        for b in sorted(includes[a]):
            where = includes[a][b][0]
            ra, rb = rank_of(a), rank_of(b)
            if a.startswith("services/"):
                if b.startswith("game/") and b != "game/progress":
                    problems.append(f"{where}: a service includes {b} (services use game/progress only)")
            elif ra is None:
                problems.append(f"{where}: room {a} has no place in the order (add it to GAME_ORDER)")
            elif b.startswith("game/"):
                if rb is None:
                    problems.append(f"{where}: includes {b}, which has no place in the order")
                elif rb >= ra:
                    problems.append(f"{where}: {a} includes {b}, which is not below it")

    # Link graph of the rooms' libraries.
    links = defaultdict(set)
    lib_rooms = {}
    for room in sorted(rooms):
        cmake = os.path.join(src, room, "CMakeLists.txt")
        if not os.path.exists(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for m in re.finditer(r"add_library\(\s*(\w+)", text):
            lib_rooms[m.group(1)] = room
        for m in re.finditer(r"target_link_libraries\(\s*(\w+)([^)]*)\)", text):
            lib = m.group(1)
            for dep in re.findall(r"\b((?:game|services)_\w+)\b", m.group(2)):
                links[lib].add(dep)
    for comp in cycles(links):
        problems.append("link circle among " + ", ".join(comp))
    for lib in sorted(links):
        a = lib_rooms.get(lib, room_of_lib(lib))
        for dep in sorted(links[lib]):
            b = lib_rooms.get(dep, room_of_lib(dep))
            if not a or not b:
                continue
            ra, rb = rank_of(a), rank_of(b)
            if a.startswith("services/") and b.startswith("game/") and b != "game/progress":
                problems.append(f"{lib} links {dep} (services use game/progress only)")
            elif ra is not None and rb is not None and rb >= ra:
                problems.append(f"{lib} links {dep}, which is not below it")
    room_lib = {room: lib for lib, room in lib_rooms.items()}
    for a in sorted(includes):
        for b in sorted(includes[a]):
            la, lb = room_lib.get(a), room_lib.get(b)
            if la and lb and not reachable(links, la, lb):
                problems.append(f"{includes[a][b][0]} includes {b}, but {la} does not link {lb}")

    if show_graph:
        for a in sorted(includes):
            print(f"{a} -> " + ", ".join(sorted(includes[a])))
        for lib in sorted(links):
            print(f"{lib} links " + ", ".join(sorted(links[lib])))
    if problems:
        print("Layering problems:")
        for p in problems:
            print("  " + p)
        return 1
    print(f"Layers hold: {len(rooms)} rooms, no include or link circle, every include and link goes down.")
    return 0


def reachable(links, a, b):
    seen, todo = set(), [a]
    while todo:
        v = todo.pop()
        if v == b:
            return True
        if v in seen:
            continue
        seen.add(v)
        todo.extend(links.get(v, ()))
    return False


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
