#!/usr/bin/env python3
"""Writes the templates of the growing gym into assets/templates/:

- MachinePlaceholder<Type>: a pay-in spot that sells one workout machine;
- FridgePlaceholderDrink / FridgePlaceholderWater: a spot that sells a supply fridge;
- for every zone kind K: ZoneKPlaceholder (the spot that sells the next zone), ZoneK (a
  regular piece, 5 deep), ZoneKHead (the kind's first piece, 10 deep, with its arch and a
  fridge) and their Full variants (the same pieces with everything built, used when bought
  zones come back on a relaunch);
- ExitPlaceholder: the level's exit; UpgradeZone: the pad that opens the upgrade shop;
- MoneyPiles<Type> / VipMoneyPiles<Type>: the money piles a machine shows, ordinary and VIP,
  which the hand-made machine templates hold as their children Money and VipMoney.

The zone walk places every piece at its own origin, unrotated, one after another toward -z:
a regular piece covers z -2.5..2.5 of its origin, a head piece -5..5, the exit -2.5..2.5.
Every piece brings its floor and its navigation floor; the hall's walls are part of the
level scene (tools/levels.py). Edit the tables below and run this script again (given a
folder, it writes FOLDER/templates/ instead); the template files it writes are committed.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "assets", "templates")

HALL_WIDTH = 16.0  # every piece spans x -8..8, the hall between its walls
REGULAR_DEPTH, HEAD_DEPTH, EXIT_DEPTH = 5.0, 10.0, 5.0

# Machine types: template name and the price of its pay-in spot.
MACHINES = {
    "Treadmill": ("Treadmill", 150),
    "Kettlebell": ("KettlebellMachine", 200),
    "Dumbell": ("DumbellMachine", 250),
    "Backflip": ("BackflipMachine", 300),
    "Barbell": ("BarbellMachine", 350),
    "Boxing": ("BoxingMachine", 400),
}
# Money piles of each machine type, ordinary and (as many again) VIP: what one customer pays.
# The machine templates are hand-made: each holds the two generated templates of its piles and
# names every pile in its MachineController's money and vipmoney lists (checked by main()).
PILES = {"Treadmill": 5, "Kettlebell": 8, "Dumbell": 10, "Backflip": 13, "Barbell": 17, "Boxing": 21}
PILES_ALONG, PILE_HEIGHT = 5, 0.26  # piles side by side along z, then stacked
PILES_X, VIP_PILES_X, PILES_Z = 1.35, 1.95, -1.2  # the first pile of each row, beside the machine
PILE_BAND, VIP_PILE_BAND = "#E9F5E1", "#FFC83D"  # the paper band: white, gold on a VIP's pay

# Fridges: what the spot builds, and its price.
FRIDGES = {"Drink": ("DrinkZone", 250), "Water": ("WaterZone", 250)}

# Zone kinds: name, floor tint, accent, price of the zone spot, the two machines of a regular
# piece, the two machines of the head piece and the head's fridge.
KINDS = [
    ("Cardio", "#F3E3D3", "#FF8A3D", 300, ("Treadmill", "Treadmill"), ("Treadmill", "Backflip"), "Water"),
    ("Strength", "#D6E2F3", "#3A7BD5", 400, ("Kettlebell", "Dumbell"), ("Dumbell", "Kettlebell"), "Drink"),
    ("Power", "#E4D9F3", "#8E5CD5", 500, ("Barbell", "Backflip"), ("Barbell", "Treadmill"), "Water"),
    ("Fight", "#F3D6D6", "#E04848", 600, ("Boxing", "Kettlebell"), ("Boxing", "Boxing"), "Drink"),
    ("Flex", "#D3F0E8", "#2FB59A", 700, ("Backflip", "Dumbell"), ("Backflip", "Barbell"), "Water"),
]
KIND_NAMES = [k[0] for k in KINDS]

# Where things stand inside a piece (local x, z): clear lanes in the middle and along the
# back let the runner and the customers through. A head piece lands 2.5 behind the zone spot
# that sells it, so its machine spots stand far enough back (z -1, 3.5 behind that spot) that
# a runner still on the zone spot is out of their reach: it does not go on paying for them.
REGULAR_SLOTS = [(-4.0, 0.3), (3.5, 0.3)]
HEAD_SLOTS = [(1.0, -1.0), (5.0, -1.0)]
HEAD_FRIDGE = (-4.5, 0.5)

EXIT_COLOR, EXIT_ACCENT = "#E8F5E1", "#3DBE5A"


MAX_SAME_ZONE = 3  # GameManager's maxsamezone: a kind is complete at its third slot


def walk(max_zones, kinds):
    """The zone walk of a level, as GameManager runs it: a list of (piece, kind index, z) in
    the order they appear, where piece is "placeholder", "regular", "head" or "exit". The
    first kind has two regular pieces, every later kind a head piece and two regular ones, so
    the exit comes after 2, 5, 8, 11 ... zones."""
    max_same = MAX_SAME_ZONE
    out, z, index, same, bought = [], 0.0, 0, 1, 0
    while True:
        # The last machine spot of the area was bought: the next spot, or the exit.
        if same < max_same:
            z -= 7.5 if same == 1 else 5.0
        else:
            index = (index + 1) % kinds
            z -= 5.0
            if bought == max_zones:
                out.append(("exit", index, z))
                return out
        out.append(("placeholder", index, z))
        # The spot was paid: the zone itself.
        bought += 1
        if same > 2:  # a new kind begins with its head piece
            same = 1
            z -= 2.5
            out.append(("head", index, z))
        else:
            same += 1
            out.append(("regular", index, z))
        if bought > 1000:
            raise ValueError(f"the walk never reaches an exit with {max_zones} zones")


def model(shape, size, color, center=None, shadow=True):
    m = {"type": "Model", "shape": shape, "size": size, "color": color}
    if center is not None:
        m["center"] = center
    if not shadow:
        m["castsShadow"] = False
    return m


def label(offset, width, texts):
    """A world-space label hanging above its parent; texts: (name, text, font size, colour)."""
    rows = len(texts)
    children = []
    for i, (name, text, size, color) in enumerate(texts):
        top = 1 - i / rows
        children.append({"name": name, "components": [
            {"type": "UiRect", "anchorMin": [0, top - 1 / rows, 0], "anchorMax": [1, top, 0], "size": [0, 0, 0]},
            # A dark outline: the label reads on a white pad, an orange floor, a green exit.
            {"type": "UiText", "text": text, "fontSize": size, "bold": True, "color": color,
             "outlineColor": [0.1, 0.12, 0.18, 0.9], "outlineWidth": 4}]})
    return {"name": "Label", "components": [
        {"type": "UiCanvas", "sortOrder": -1},
        {"type": "UiRect", "size": [width, 70 * rows, 0], "pivot": [0.5, 1, 0]},
        {"type": "WorldLabel", "offset": offset}], "children": children}


def pad(size, color):
    return {"name": "Pad", "components": [model("box", [size, 0.04, size], color, [0, 0.02, 0], False)],
            "children": [{"name": "Rim", "components": [
                model("box", [size + 0.2, 0.02, size + 0.2], [1, 1, 1, 0.35], [0, 0.01, 0], False)]}]}


def trigger(size):
    return {"type": "Collider", "shape": "box", "size": [size, 2, size], "center": [0, 1, 0], "isTrigger": True}


def write(name, root, note):
    with open(os.path.join(OUT, f"{name}.json"), "w") as f:
        json.dump({"_": note + " Written by tools/zones.py: edit the script, not this file.",
                   "template": name, "root": root}, f, indent=1)
        f.write("\n")


def machine_placeholder(kind):
    template, price = MACHINES[kind]
    return {"name": f"MachinePlaceholder{kind}", "tag": "MACHINEPLACEHOLDER", "components": [
        {"type": "PlaceholderController", "spawnFX": "SpawnFX", "price": price,
         "priceText": "Label/Price", "machineTemplate": template},
        trigger(2.6)],
        "children": [
            pad(2.6, [1, 1, 1, 0.5]),
            # A ghost of what is sold, so the player sees what the money buys.
            {"name": "Ghost", "components": [model("box", [1.0, 1.2, 2.0], [1, 1, 1, 0.25], [0, 0.6, 0], False)]},
            label([0, 1.8, 0], 220, [("Price", str(price), 56, "#FFFFFF")])]}


def fridge_placeholder(kind):
    template, price = FRIDGES[kind]
    return {"name": f"FridgePlaceholder{kind}", "tag": "MACHINEPLACEHOLDER", "components": [
        {"type": "FridgePlaceholderController", "spawnFX": "SpawnFX", "price": price,
         "priceText": "Label/Price", "machineTemplate": template},
        trigger(2.6)],
        "children": [
            pad(2.6, [0.24, 0.55, 1.0, 0.4] if kind == "Water" else [1.0, 0.24, 0.5, 0.4]),
            {"name": "Ghost", "position": [0, 0, -2.0], "components": [
                model("box", [2.2, 2.0, 0.8], [1, 1, 1, 0.25], [0, 1.0, 0], False)]},
            label([0, 1.8, 0], 220, [("Price", str(price), 56, "#FFFFFF")])]}


def floor(depth, tint, accent, name):
    """A piece's floor: the visible tiles, the navigation floor and a band at the near edge."""
    return [
        {"name": "Floor", "components": [
            {"type": "NavFloor", "size": [HALL_WIDTH, 0.2, depth]},
            model("box", [HALL_WIDTH, 0.2, depth], tint, [0, -0.1, 0], False)],
         "children": [{"name": "Band", "position": [0, 0.01, depth / 2 - 0.2], "components": [
             model("plane", [HALL_WIDTH - 1, 0, 0.25], accent, shadow=False)]}]},
    ]


def placed(kind_or_template, x, z, built, fridge=False):
    """A machine (or fridge) slot: its pay-in spot, or what it sells once built."""
    if fridge:
        name = FRIDGES[kind_or_template][0] if built else f"FridgePlaceholder{kind_or_template}"
    else:
        name = MACHINES[kind_or_template][0] if built else f"MachinePlaceholder{kind_or_template}"
    return {"template": name, "name": name, "position": [x, 0, z]}


def regular_piece(kind, built):
    name, tint, accent, _, machines, _, _ = kind
    children = floor(REGULAR_DEPTH, tint, accent, name)
    for (x, z), machine in zip(REGULAR_SLOTS, machines):
        children.append(placed(machine, x, z, built))
    return {"name": f"Zone{name}{'Full' if built else ''}", "children": children}


def head_piece(kind, built):
    name, tint, accent, _, _, machines, fridge = kind
    children = floor(HEAD_DEPTH, tint, accent, name)
    # The kind's arch: two pillars by the walls and a sign across the top.
    arch_z = HEAD_DEPTH / 2 - 0.4
    for side, x in (("PillarL", -7.5), ("PillarR", 7.5)):
        children.append({"name": side, "position": [x, 0, arch_z], "components": [
            model("box", [0.6, 3.2, 0.6], accent, [0, 1.6, 0]),
            {"type": "Collider", "shape": "box", "size": [0.6, 3.2, 0.6], "center": [0, 1.6, 0]},
            {"type": "NavObstacle", "size": [0.6, 3.2, 0.6], "center": [0, 1.6, 0]}]})
    children.append({"name": "Sign", "position": [0, 3.2, arch_z], "components": [
        model("box", [15.6, 0.5, 0.3], accent, [0, 0, 0])],
        "children": [label([0, 0.4, 0], 420, [("Name", name.upper(), 64, "#FFFFFF")])]})
    children.append(placed(fridge, HEAD_FRIDGE[0], HEAD_FRIDGE[1], built, fridge=True))
    for (x, z), machine in zip(HEAD_SLOTS, machines):
        children.append(placed(machine, x, z, built))
    return {"name": f"Zone{name}Head{'Full' if built else ''}", "children": children}


def zone_placeholder(kind):
    name, tint, accent, price, _, _, _ = kind
    return {"name": f"Zone{name}Placeholder", "children": [
        # The coming zone, faintly, on the bare concrete.
        {"name": "Outline", "components": [
            model("box", [HALL_WIDTH - 0.4, 0.02, REGULAR_DEPTH - 0.4], [1, 1, 1, 0.12], [0, 0.01, 0], False)]},
        {"name": "Spot", "components": [
            {"type": "ZonePlaceholderController", "spawnFX": "SpawnFX", "price": price, "priceText": "Spot/Label/Price"},
            trigger(3.0)],
         "children": [pad(3.0, accent),
                      label([0, 1.8, 0], 320, [("Title", name.upper(), 40, accent),
                                               ("Price", str(price), 60, "#FFFFFF")])]}]}


def exit_placeholder():
    return {"name": "ExitPlaceholder", "children": [
        {"name": "Floor", "components": [
            model("box", [HALL_WIDTH, 0.2, EXIT_DEPTH], EXIT_COLOR, [0, -0.1, 0], False)]},
        {"name": "Door", "position": [0, 0, -EXIT_DEPTH / 2 + 0.3], "components": [
            model("box", [4.4, 3.4, 0.3], EXIT_ACCENT, [0, 1.7, 0])],
         "children": [{"name": "Opening", "components": [
             model("box", [3.4, 2.8, 0.32], "#FFFFFF", [0, 1.4, 0], False)]}]},
        {"name": "Spot", "components": [
            {"type": "NextLevelPlaceholder", "spawnFX": "SpawnFX", "priceText": "Spot/Label/Price",
             "levelText": "Spot/Label/Level"},
            trigger(3.0)],
         "children": [pad(3.0, EXIT_ACCENT),
                      label([0, 2.0, 0], 340, [("Level", "Level", 44, "#FFFFFF"),
                                               ("Price", "", 64, "#FFE45D")])]}]}


def upgrade_zone():
    return {"name": "UpgradeZone", "tag": "UPGRADEZONE", "components": [trigger(2.6)], "children": [
        pad(2.6, [1.0, 0.85, 0.2, 0.55]),
        {"name": "Desk", "position": [0, 0, -1.9], "components": [
            model("box", [2.4, 1.0, 0.7], "#FFC93D", [0, 0.5, 0]),
            {"type": "Collider", "shape": "box", "size": [2.4, 1.0, 0.7], "center": [0, 0.5, 0]},
            {"type": "NavObstacle", "size": [2.4, 1.0, 0.7], "center": [0, 0.5, 0]}],
         "children": [{"name": "Screen", "position": [0, 1.0, 0], "components": [
             model("box", [1.2, 0.7, 0.08], "#2B2F36", [0, 0.35, 0])]}]},
        label([0, 2.2, 0], 260, [("Title", "UPGRADES", 44, "#FFC93D")])]}


# The two rows of piles: the holder's name in the machine, the piles' names, their first x.
PILE_ROWS = (("Money", "Pile", "money", PILES_X, PILE_BAND),
             ("VipMoney", "VipPile", "vipmoney", VIP_PILES_X, VIP_PILE_BAND))


def money_piles(kind, group, prefix, x, band):
    """The holder of a machine's PILES[kind] piles of one row, hidden until paid out: towers
    of PILES_ALONG along z."""
    piles = []
    for i in range(PILES[kind]):
        piles.append({"name": f"{prefix}{i}", "active": False, "components": [
            {"type": "Model", "shape": "box", "size": [0.5, 0.24, 0.3], "center": [0, 0.12, 0], "color": "#3DBE5A"}],
            "children": [
                {"name": "Band", "components": [model("box", [0.12, 0.25, 0.32], band, [0, 0.12, 0], False)]},
                {"name": "Top", "components": [model("box", [0.44, 0.04, 0.26], "#2A8C40", [0, 0.26, 0], False)]}],
            "position": [x, round(PILE_HEIGHT * (i // PILES_ALONG), 3), round(PILES_Z + 0.5 * (i % PILES_ALONG), 3)]})
    return {"name": group, "children": piles}


def check_machine(kind):
    """The hand-made machine template holds its two pile templates and names each pile once, in
    order, in its money lists; exits naming the file where it does not."""
    template = MACHINES[kind][0]
    path = os.path.join(TEMPLATES, f"{template}.json")
    with open(path) as f:
        root = json.load(f)["root"]
    controller = next(c for c in root["components"] if c["type"] == "MachineController")
    for group, prefix, field, _, _ in PILE_ROWS:
        holder = next((ch for ch in root.get("children", []) if ch.get("name") == group), {})
        piles = f"{group}Piles{kind}"
        wanted = [f"{group}/{prefix}{i}" for i in range(PILES[kind])]
        if holder.get("template") != piles or controller.get(field) != wanted:
            sys.exit(f"{path}: the child {group} must be an instance of {piles} and MachineController.{field} "
                     f"must name its {PILES[kind]} piles, {wanted[0]} to {wanted[-1]}")


OUT = TEMPLATES  # where the templates are written


def main(assets=None):
    global OUT
    OUT = os.path.join(assets, "templates") if assets else TEMPLATES
    os.makedirs(OUT, exist_ok=True)
    for kind in MACHINES:
        for group, prefix, _, x, band in PILE_ROWS:
            name = f"{group}Piles{kind}"
            write(name, money_piles(kind, group, prefix, x, band),
                  f"The {'VIP ' if group == 'VipMoney' else ''}money piles of a {MACHINES[kind][0]}, shown as a customer pays.")
        check_machine(kind)
    for kind in MACHINES:
        write(f"MachinePlaceholder{kind}", machine_placeholder(kind),
              f"The pay-in spot that sells a {MACHINES[kind][0]}; tagged until paid.")
    for kind in FRIDGES:
        write(f"FridgePlaceholder{kind}", fridge_placeholder(kind),
              f"The pay-in spot that sells a {FRIDGES[kind][0]} supply fridge; tagged until paid.")
    for kind in KINDS:
        name = kind[0]
        write(f"Zone{name}Placeholder", zone_placeholder(kind), f"The spot that sells the next {name} zone.")
        write(f"Zone{name}", regular_piece(kind, False), f"A regular {name} piece with its machines to buy.")
        write(f"Zone{name}Full", regular_piece(kind, True), f"A regular {name} piece, everything built.")
        write(f"Zone{name}Head", head_piece(kind, False), f"The {name} kind's first piece: arch, fridge, machines to buy.")
        write(f"Zone{name}HeadFull", head_piece(kind, True), f"The {name} head piece, everything built.")
    write("ExitPlaceholder", exit_placeholder(), "The level's exit: paying it wins the level.")
    write("UpgradeZone", upgrade_zone(), "The pad that opens the upgrade shop.")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else None)
