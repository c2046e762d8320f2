#!/usr/bin/env python3
"""Writes assets/scenes/Level1.json ... Level10.json and the level template they start from,
assets/templates/Level.json (or, given a folder, FOLDER/scenes/ and FOLDER/templates/).

Every level has the same skeleton (the managers, the navigation mesh, the camera, the
starting floor with its walls, the customers' way in and out) and its own look and
starting machines. The skeleton's objects (SHARED) are the level template, written with the
first level's values; each level scene starts from it, overrides only the values where it
differs and adds its own objects after it. Edit the tables below and run this script again;
the files it writes are committed.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "assets", "scenes")
TEMPLATES = os.path.join(ROOT, "assets", "templates")

import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zones  # noqa: E402  the zone templates and the walk that places them

# Per level: floor colour, wall colour, accent colour, bare concrete of the hall still to build.
LOOKS = {
    1: ("#DCD3C4", "#6C8EBF", "#FF8A3D", "#9A968F"),
    2: ("#C9D8C5", "#4F7C65", "#FFD23D", "#8F9890"),
    3: ("#D8C9D8", "#7A5C8E", "#3DDCB4", "#978F97"),
    4: ("#C5D3DC", "#3F6E8C", "#FF5D73", "#8C949A"),
    5: ("#E0D2B8", "#8C6A3F", "#6FD3FF", "#9D9482"),
    6: ("#CFCFCF", "#505A66", "#FFB03D", "#8E8E8E"),
    7: ("#E3C9C0", "#A0524A", "#7DE37A", "#A08D87"),
    8: ("#C8E0DE", "#2F8078", "#FF7AD9", "#8A9A98"),
    9: ("#DEDCC0", "#7E7A35", "#7A9BFF", "#9C9A86"),
    10: ("#D5C8E8", "#5A4A8C", "#FFE45D", "#958DA2"),
}

# Per level: the sky behind the hall and the sun's tint (the renderer's SceneLook).
SKIES = {
    1: ("#8CC8F0", "#FFF4E0"), 2: ("#9ED8C8", "#FFF6DA"), 3: ("#C4B0E8", "#FFEFF4"),
    4: ("#8CB8E8", "#F4F8FF"), 5: ("#F0C890", "#FFF0D0"), 6: ("#A8C0D8", "#FFFFFF"),
    7: ("#F0B0A0", "#FFF0E8"), 8: ("#90D8D0", "#F0FFFA"), 9: ("#D8D890", "#FFFCE0"),
    10: ("#B8A0E0", "#FFF4FF"),
}


def look(n):
    sky, sun = SKIES[n]
    return [{"name": "Look", "components": [{"type": "SceneLook", "sky": sky, "sunColor": sun}]}]


# Per level, the design of its start and growth:
#   kinds     order of zone kinds (indices into zones.KINDS) the walk goes through
#   zones     zones bought before the exit appears: a kind must just be complete (two regular
#             pieces of the first kind, a head and two regular pieces of each later one), so
#             2, 5, 8 or 11
#   machines  machines standing at level start: (machine type, x, z)
#   first     the starting machine spot, and the machine standing there once bought: (type, x, z)
#   drink, water, upgrade   positions (x, z) of the supply zones and the upgrade zone
#   runner    where the runner starts (x, z)
LEVELS = {
    1: dict(kinds=[0, 1, 2], zones=2, machines=[("Treadmill", 0, 0)], first=("Treadmill", -4.5, -2.0),
            drink=(-5, 4), water=(5, 4), upgrade=(5.5, 8), runner=(0, 5)),
    2: dict(kinds=[1, 0, 3], zones=2, machines=[("Treadmill", -4.5, -1.5), ("Kettlebell", 0.5, -1.5)],
            first=("Barbell", 4.5, -1.5), drink=(5, 4), water=(-5, 4), upgrade=(-5.5, 8), runner=(0, 5)),
    3: dict(kinds=[2, 1, 4], zones=5, machines=[("Barbell", -3.5, -1.5), ("Dumbell", 3.5, -1.5)],
            first=("Barbell", 0, 1.5), drink=(-5, 4), water=(5, 4), upgrade=(-5.5, 8), runner=(0, 6)),
    4: dict(kinds=[3, 2, 0], zones=5, machines=[("Treadmill", -4.5, -1.5), ("Barbell", 4.0, -1.5)],
            first=("Boxing", -0.5, -1.5), drink=(5, 4), water=(-5, 4), upgrade=(5.5, 8), runner=(0, 5)),
    5: dict(kinds=[4, 3, 1, 0], zones=5, machines=[("Backflip", -3.5, -1.5), ("Boxing", 3.5, -1.5)],
            first=("Barbell", 0, 2.0), drink=(-5, 4), water=(5, 4), upgrade=(5.5, 8), runner=(0, 6.5)),
    6: dict(kinds=[3, 4, 2, 1], zones=5, machines=[("Boxing", -4.5, -1.5), ("Backflip", 0.5, -1.5)],
            first=("Barbell", 4.5, -1.5), drink=(5, 4), water=(-5, 4), upgrade=(-5.5, 8), runner=(0, 5)),
    7: dict(kinds=[2, 1, 4, 0], zones=5, machines=[("Barbell", -3.0, 5.5), ("Treadmill", 0, -1.5),
                                                   ("Boxing", 3.0, 5.5)],
            first=("Boxing", 0, 2.0), drink=(-5, 4), water=(5, 4), upgrade=(5.5, 8), runner=(0, 6.5)),
    8: dict(kinds=[3, 2, 4, 1, 0], zones=5, machines=[("Boxing", -3.0, 5.5), ("Barbell", 0, -1.5),
                                                       ("Kettlebell", 3.0, 5.5)],
            first=("Dumbell", 0, 2.0), drink=(6, -2.5), water=(-6, -2.5), upgrade=(-5.5, 8), runner=(0, 6.5)),
    9: dict(kinds=[4, 3, 2, 1, 0], zones=8, machines=[("Boxing", -3.0, 5.5), ("Boxing", 0, -1.5),
                                                        ("Barbell", 3.0, 5.5)],
            first=("Boxing", 0, 2.0), drink=(-6, -2.5), water=(6, -2.5), upgrade=(5.5, 8), runner=(0, 6.5)),
    10: dict(kinds=[4, 3, 2, 1, 0], zones=8, machines=[("Boxing", -3.0, 5.5), ("Barbell", 0, -1.5),
                                                         ("Boxing", 3.0, 5.5), ("Boxing", 5.5, 7.5)],
             first=("Boxing", 0, 2.0), drink=(6, -2.5), water=(-6, -2.5), upgrade=(-5.5, 8), runner=(0, 6.5)),
}

# The starting area: x from -8 to 8, z from -5 to 10; the gym grows toward -z from there,
# inside a hall whose length the level's zone walk sets.
FLOOR_HALF_WIDTH = 8.0
FLOOR_NEAR, FLOOR_FAR = 10.0, -5.0
WALL_THICKNESS, WALL_HEIGHT = 0.4, 2.5
DOOR_HALF_WIDTH = 2.0  # the customers' doorway in the near wall
PORCH_DEPTH = 3.5      # the pavement outside it, where customers come and go
# Windows narrower than 5:4 (upright phones) keep the width a 5:4 window shows at the focus, which
# is about the hall's, so the hall spans the screen from wall to wall; wider windows keep the
# camera's own view. The added tilt, where the runner sits (0 top, 1 bottom: the middle, with the
# door near the top and the floor still to fill below) and how far the view widens before the eye
# backs away.
FIT_WIDTH_ASPECT, NARROW_TILT, NARROW_FOCUS_HEIGHT, NARROW_MAX_FOV = 1.25, 20, 0.45, 60
LAWN = "#A8C98C"         # the grounds round the hall, seen beyond the walls

# Where the shop creates its workers (world x, z): kept clear of every obstacle.
WORKER_SPAWNS = [(-5, 3), (-2, 3), (5, 3), (-3, 1)]


def box(name, position, size, color, solid=True, obstacle=True):
    components = [{"type": "Model", "shape": "box", "size": size, "center": [0, size[1] / 2, 0], "color": color}]
    if solid:
        components.append({"type": "Collider", "shape": "box", "size": size, "center": [0, size[1] / 2, 0]})
    if obstacle:
        components.append({"type": "NavObstacle", "size": size, "center": [0, size[1] / 2, 0]})
    return {"name": name, "position": position, "components": components}


def hall_end(n):
    """The far edge of the hall: just behind the exit the zone walk places."""
    design = LEVELS[n]
    _, _, z = zones.walk(design["zones"], len(design["kinds"]))[-1]
    return z - zones.EXIT_DEPTH / 2


def managers(n):
    """GameManager with the level's zone kinds, and the navigation mesh it rebuilds."""
    design = LEVELS[n]
    kinds = [zones.KIND_NAMES[k] for k in design["kinds"]]
    return [
        {"name": "GameManager", "components": [{
            "type": "GameManager", "navmesh": "NavMesh", "maxnbractivatedzones": design["zones"],
            "zonesTemplates": [f"Zone{k}" for k in kinds],
            "zonesHeadsTemplates": [f"Zone{k}Head" for k in kinds],
            "zonesPlaceholdersTemplates": [f"Zone{k}Placeholder" for k in kinds],
            "zonesFullTemplates": [f"Zone{k}Full" for k in kinds],
            "zonesHeadsFullTemplates": [f"Zone{k}HeadFull" for k in kinds],
            "nextlevelTemplate": "ExitPlaceholder",
            "initPlaceholder": "FirstMachineSpot", "initTreadmill": "FirstMachine"}]},
        {"name": "NavMesh", "components": [{"type": "NavMeshBuilder"}]},
    ]


def hall(n):
    """The camera, the starting floor, the bare hall still to build, its walls, and the
    customers' doorway with the pavement outside."""
    floor_color, wall_color, accent, concrete = LOOKS[n]
    depth = FLOOR_NEAR - FLOOR_FAR
    mid_z = (FLOOR_NEAR + FLOOR_FAR) / 2
    width = 2 * FLOOR_HALF_WIDTH
    end = hall_end(n)
    hall_depth = FLOOR_FAR - end
    wall_len = FLOOR_NEAR - end
    wall_mid = (FLOOR_NEAR + end) / 2
    side = (FLOOR_HALF_WIDTH - DOOR_HALF_WIDTH) / 2 + DOOR_HALF_WIDTH
    near_len = FLOOR_HALF_WIDTH - DOOR_HALF_WIDTH + WALL_THICKNESS
    near_z = FLOOR_NEAR + WALL_THICKNESS / 2
    return [
        {
            "name": "Camera",
            "position": [0, 12, -4],
            "rotation": [52, 0, 0],
            # An upright phone keeps the hall's width, looks a little more steeply down and has the
            # runner in the middle of the screen (the values above).
            "components": [{"type": "Camera", "fieldOfView": 50, "fitWidthAspect": FIT_WIDTH_ASPECT, "narrowTilt": NARROW_TILT,
                            "narrowFocusHeight": NARROW_FOCUS_HEIGHT, "maxFieldOfView": NARROW_MAX_FOV,
                            "keepInSight": "Runner"},
                           {"type": "CameraFollow", "player": "Runner", "Offset": [0, 12, -9],
                            "OnboardingOffset": [0, 12, -9]}],
        },
        {
            "name": "Floor",
            "position": [0, 0, mid_z],
            "components": [
                {"type": "NavFloor", "size": [width, 0.2, depth]},
                {"type": "Model", "shape": "box", "size": [width, 0.2, depth], "center": [0, -0.1, 0],
                 "color": floor_color, "castsShadow": False},
            ],
            "children": [
                {"name": "Stripe", "position": [0, 0.01, 0], "components": [
                    {"type": "Model", "shape": "plane", "size": [width - 1, 0, 0.3], "color": accent,
                     "castsShadow": False}]},
            ],
        },
        # Where the zones will stand: bare concrete until they are bought (no navigation floor:
        # customers only walk where a zone brings its floor).
        {"name": "Concrete", "position": [0, 0, FLOOR_FAR - hall_depth / 2], "components": [
            {"type": "Model", "shape": "box", "size": [width, 0.2, hall_depth], "center": [0, -0.11, 0],
             "color": concrete, "castsShadow": False}]},
        {
            "name": "Walls",
            "children": [
                box("Left", [-FLOOR_HALF_WIDTH - WALL_THICKNESS / 2, 0, wall_mid], [WALL_THICKNESS, WALL_HEIGHT, wall_len], wall_color),
                box("Right", [FLOOR_HALF_WIDTH + WALL_THICKNESS / 2, 0, wall_mid], [WALL_THICKNESS, WALL_HEIGHT, wall_len], wall_color),
                box("Far", [0, 0, end - WALL_THICKNESS / 2], [width + 2 * WALL_THICKNESS, WALL_HEIGHT, WALL_THICKNESS], wall_color),
                # The near wall leaves a doorway in the middle for the customers.
                box("NearLeft", [-side - WALL_THICKNESS / 2, 0, near_z], [near_len, WALL_HEIGHT, WALL_THICKNESS], wall_color),
                box("NearRight", [side + WALL_THICKNESS / 2, 0, near_z], [near_len, WALL_HEIGHT, WALL_THICKNESS], wall_color),
            ],
        },
        # The doorway stops the runner (a solid collider its body cannot pass) but not the
        # customers and staff, whose navigation has no obstacle there.
        {"name": "Doorway", "position": [0, 0, near_z], "components": [
            {"type": "Collider", "shape": "box", "size": [2 * DOOR_HALF_WIDTH, WALL_HEIGHT, WALL_THICKNESS],
             "center": [0, WALL_HEIGHT / 2, 0]}],
         "children": [{"name": "Mat", "components": [
             {"type": "Model", "shape": "box", "size": [2 * DOOR_HALF_WIDTH, 0.03, 1.2], "center": [0, 0.015, 0],
              "color": accent, "castsShadow": False}]}]},
        {"name": "Porch", "position": [0, 0, FLOOR_NEAR + PORCH_DEPTH / 2], "components": [
            {"type": "NavFloor", "size": [2 * DOOR_HALF_WIDTH + 1, 0.2, PORCH_DEPTH]},
            {"type": "Model", "shape": "box", "size": [2 * DOOR_HALF_WIDTH + 1, 0.2, PORCH_DEPTH],
             "center": [0, -0.1, 0], "color": "#B9BCC2", "castsShadow": False}]},
    ]


def growth(n):
    """The starting machine spot with the machine it stands for once bought, and the upgrade
    zone."""
    design = LEVELS[n]
    kind, x, z = design["first"]
    template, _ = zones.MACHINES[kind]
    ux, uz = design["upgrade"]
    return [
        {"name": "FirstMachineSpot", "template": f"MachinePlaceholder{kind}", "position": [x, 0, z]},
        {"name": "FirstMachine", "template": template, "position": [x, 0, z], "active": False},
        {"name": "UpgradeZone", "template": "UpgradeZone", "position": [ux, 0, uz]},
    ]


def objects_of(n):
    """Every object of level n, in scene order."""
    # Each part of a level is one function; a new part adds its function here.
    objects = managers(n) + hall(n) + serve_loop(n) + user_interface() + growth(n)
    objects += guide(n, objects) + decor(n) + look(n)
    return objects


# The objects every level has, alike but for some values, at the start of its scene: the level
# template. A level's own objects (its machines, the first spot, the guide, the decor...) follow.
SHARED = ["GameManager", "NavMesh", "Camera", "Floor", "Concrete", "Walls", "Doorway", "Porch", "SoundManager",
          "Runner", "StackBar", "DrinkZone", "WaterZone", "CustomersSpawner", "Exit"]
TEMPLATE_LEVEL = 1  # whose values the template holds


def shared_part(objects):
    if [o["name"] for o in objects[:len(SHARED)]] != SHARED:
        raise ValueError(f"a level does not start with the shared objects {SHARED}")
    return objects[:len(SHARED)]


def differences(base, own, path, out):
    """Adds to `out` the scene overrides that turn `base` (an object of the template, at `path`)
    into `own`; refuses a difference that overrides cannot make (another name, template,
    component or child; a value set in the template but not in the level)."""
    def refuse(what):
        raise ValueError(f"{path}: {what}; the level template cannot hold this object")

    if base.get("name") != own.get("name") or base.get("template") != own.get("template"):
        refuse("another name or template")
    for key in ("position", "rotation", "scale", "active", "tag"):
        if base.get(key) != own.get(key):
            if key not in own:
                refuse(f"{key} set in the template only")
            out[f"{path}:{key}"] = own[key]
    types = [c["type"] for c in own.get("components", [])]
    if [c["type"] for c in base.get("components", [])] != types or len(set(types)) != len(types):
        refuse("other components, or two of one type")
    for b, o in zip(base.get("components", []), own.get("components", [])):
        for field in sorted(set(b) | set(o)):
            if field.startswith("_") or b.get(field) == o.get(field):
                continue
            if field not in o:
                refuse(f"{o['type']}.{field} set in the template only")
            out[f"{path}:{o['type']}.{field}"] = o[field]
    base_overrides, own_overrides = base.get("overrides", {}), own.get("overrides", {})
    for key in sorted(set(base_overrides) | set(own_overrides)):
        if base_overrides.get(key) == own_overrides.get(key):
            continue
        if key not in own_overrides:
            refuse(f"the override {key} in the template only")
        inner, colon, field = key.partition(":")
        out[f"{path}/{inner}:{field}" if colon else f"{path}:{key}"] = own_overrides[key]
    children = [c["name"] for c in own.get("children", [])]
    if [c["name"] for c in base.get("children", [])] != children:
        refuse("other children")
    seen = {}
    for b, o in zip(base.get("children", []), own.get("children", [])):
        k = seen.get(o["name"], 0)
        seen[o["name"]] = k + 1
        differences(b, o, f"{path}/{o['name']}" + (f"[{k}]" if k else ""), out)


def level_template():
    return {"_": "The start of every level scene. Written by tools/levels.py: edit the script, not this file.",
            "template": "Level", "objects": shared_part(objects_of(TEMPLATE_LEVEL))}


def level(n):
    objects = objects_of(n)
    overrides = {}
    for base, own in zip(shared_part(objects_of(TEMPLATE_LEVEL)), shared_part(objects)):
        differences(base, own, own["name"], overrides)
    return {"_": "Written by tools/levels.py: edit the script, not this file.", "scene": f"Level{n}",
            "template": "Level", "overrides": overrides, "objects": objects[len(SHARED):]}


def rect(anchor_min, anchor_max, size, position=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "UiRect", "anchorMin": [*anchor_min, 0], "anchorMax": [*anchor_max, 0],
            "pivot": [*pivot, 0], "anchoredPosition": [*position, 0], "size": [*size, 0]}


def serve_loop(n):
    """The runner, its joystick and stacking bar, the camera's follow, the supply zones, the
    customers' spawner and exit, the sound cues and the machines standing at level start."""
    design = LEVELS[n]
    objects = [
        {"name": "SoundManager", "components": [
            {"type": "AudioSource", "volume": 0.8},
            {"type": "SoundManager", "stackSound": "pickup", "collectSound": "coin", "spawnSound": "unlock",
             "clickSound": "click", "moneySound": "coin", "winSound": "success"}]},
        {"name": "Runner", "template": "Runner", "position": [design["runner"][0], 0, design["runner"][1]], "overrides": {
            "PlayerController.joystick": "UI/JoystickView/Joystick",
            "PlayerController.progressBar": "StackBar/Fill",
            "PlayerController.maxText": "StackBar/Max",
            "PlayerController.progressPlate": "StackBar"}},
        {"name": "StackBar", "components": [
            {"type": "UiCanvas", "sortOrder": -1},
            {"type": "UiRect", "size": [220, 90, 0], "pivot": [0.5, 1, 0]},
            {"type": "WorldLabel", "target": "Runner", "offset": [0, 2.6, 0]}],
         "children": [
            {"name": "Back", "components": [rect((0, 0.6), (1, 1), (0, 0)), {"type": "UiImage", "color": "#00000080"}]},
            {"name": "Fill", "components": [rect((0, 0.6), (1, 1), (-8, -8)),
                                              {"type": "UiImage", "color": "#3DDC84", "fillAmount": 0}]},
            {"name": "Max", "active": False, "components": [rect((0, 0), (1, 0.55), (0, 0)),
                                                            {"type": "UiText", "text": "MAX", "fontSize": 44,
                                                             "bold": True, "color": "#FF5D5D",
                                                             "outlineColor": [0.1, 0.12, 0.18, 0.9],
                                                             "outlineWidth": 4}]}]},
        {"name": "DrinkZone", "template": "DrinkZone", "position": [design["drink"][0], 0, design["drink"][1]]},
        {"name": "WaterZone", "template": "WaterZone", "position": [design["water"][0], 0, design["water"][1]]},
        # Customers come in through the doorway from the pavement and leave the same way.
        {"name": "CustomersSpawner", "position": [-1.0, 0, FLOOR_NEAR + PORCH_DEPTH - 0.8], "components": [
            {"type": "CustomersSpawner",
             "cutomerTemplate": ["CustomerNormal1", "CustomerNormal2", "CustomerFatman"],
             "vipCutomerTemplate": "CustomerVIP", "bodybuilderCutomerTemplate": "CustomerBodybuilder",
             "cashier": "Exit"}]},
        {"name": "Exit", "position": [1.0, 0, FLOOR_NEAR + PORCH_DEPTH - 0.8]},
    ]
    for kind, x, z in design["machines"]:
        template, _ = zones.MACHINES[kind]
        objects.append({"name": template, "template": template, "position": [x, 0, z]})
    return objects


def user_interface():
    """The screens, the HUD with the money and the upgrade shop: one instance of the UI
    template (tools/uitemplate.py writes it), the same in every level."""
    return [{"name": "UI", "template": "UI"}]


def model(shape, size, center, color, shadow=False):
    return {"type": "Model", "shape": shape, "size": size, "center": center, "color": color, "castsShadow": shadow}


# Signs over the supply zones and the upgrade zone: a board with an icon that turns to face
# the camera (its front, where the icon is, looks along -z).
SIGNS = {
    "DrinkZone": ("#FF3D7F", [("cylinder", [0.3, 0.5, 0.06], [0, 0, -0.05], "#FFFFFF"),
                              ("cylinder", [0.31, 0.1, 0.07], [0, 0.05, -0.05], "#FFE03D")]),
    "WaterZone": ("#3DA5FF", [("cylinder", [0.26, 0.44, 0.06], [0, -0.04, -0.05], "#FFFFFF"),
                              ("cylinder", [0.12, 0.12, 0.07], [0, 0.25, -0.05], "#FFFFFF")]),
    "UpgradeZone": ("#7A5CFF", [("cone", [0.44, 0.3, 0.06], [0, 0.12, -0.05], "#FFFFFF"),
                                ("box", [0.16, 0.26, 0.06], [0, -0.14, -0.05], "#FFFFFF")]),
}


def sign(color, icon):
    return {"name": "Sign", "position": [0, 3.3, -2.0], "components": [{"type": "Billboard"}], "children": [
        {"name": "Board", "components": [model("box", [1.0, 0.8, 0.06], [0, 0, 0], color)]},
        {"name": "Icon", "children": [{"name": f"Part{i}", "components": [model(*part)]}
                                      for i, part in enumerate(icon)]}]}


def guide(n, objects):
    """The onboarding guide: it hides the supply zones, the upgrade zone and the first machine
    spot until their step comes, and six arrows that point at where to go next. The arrow of a
    place hangs below it, so it shows only while the place does; the treadmill and money arrows
    stand on their own. The places get camera-facing signs. Every level hands the guide both
    supply zones, so a zone still to be revealed is hidden alike in every level (a player
    reaches the levels without a treadmill having revealed both in levels 1 and 2)."""
    design = LEVELS[n]
    by_name = {o["name"]: o for o in objects}
    for name, (color, icon) in SIGNS.items():
        by_name[name].setdefault("children", []).append(sign(color, icon))
    for name in ("DrinkZone", "WaterZone", "UpgradeZone", "FirstMachineSpot"):
        by_name[name].setdefault("children", []).append({"name": "Arrow", "template": "Arrow", "position": [0, 2.4, 0]})
    machines = design["machines"]
    _, mx, mz = next((m for m in machines if m[0] == "Treadmill"), machines[0])
    fields = {"drinkzonearrow": "DrinkZone/Arrow", "waterzonearrow": "WaterZone/Arrow",
              "treadmillzonearrow": "Arrows/TreadmillArrow", "moneyarrow": "Arrows/MoneyArrow",
              "upgradezone": "UpgradeZone", "upgradezonearrow": "UpgradeZone/Arrow",
              "treadmillplaceholder": "FirstMachineSpot", "placeholderarrow": "FirstMachineSpot/Arrow",
              "drinkzone": "DrinkZone", "waterzone": "WaterZone"}
    return [
        {"name": "OnBoardingManager", "components": [{"type": "OnBoardingManager", **fields}]},
        {"name": "Arrows", "children": [
            {"name": "TreadmillArrow", "template": "Arrow", "position": [mx, 2.4, mz + 0.3]},
            {"name": "MoneyArrow", "template": "Arrow", "position": [mx + 1.6, 2.4, mz - 0.4]}]},
    ]


# Decor outside the hall, seen over the near wall: a spinning dumbbell on a pole, a bobbing
# shaker balloon and a bodybuilder statue, in turns across the levels.
def decor(n):
    spin = {"name": "SpinningSign", "position": [-3.3, 0, 11.8], "children": [
        {"name": "Pole", "components": [model("cylinder", [0.16, 3.6, 0.16], [0, 1.8, 0], "#B8C0CC", True)]},
        {"name": "Dumbbell", "position": [0, 3.9, 0], "components": [{"type": "RotateObstacle", "speed": 90}],
         "children": [
            {"name": "Bar", "components": [model("box", [1.6, 0.12, 0.12], [0, 0, 0], "#B8C0CC")]},
            {"name": "PlateL", "components": [model("cylinder", [0.2, 0.7, 0.7], [-0.7, 0, 0], LOOKS[n][2])]},
            {"name": "PlateR", "components": [model("cylinder", [0.2, 0.7, 0.7], [0.7, 0, 0], LOOKS[n][2])]}]}]}
    balloon = {"name": "ShakerBalloon", "position": [3.3, 3.4, 11.8],
               "components": [{"type": "ObstacleUpwardMotion", "speed": 1.6, "delayTime": 0.3},
                              {"type": "RotateObstacle", "speed": 25, "dir": -1}],
               "children": [
                   {"name": "Cup", "components": [model("cylinder", [1.0, 1.4, 1.0], [0, 0, 0], "#3DA5FF")]},
                   {"name": "Lid", "components": [model("cylinder", [1.06, 0.24, 1.06], [0, 0.8, 0], "#FFFFFF")]},
                   {"name": "Cord", "components": [model("cylinder", [0.03, 2.6, 0.03], [0, -1.9, 0], "#FFFFFF")]}]}
    statue = {"name": "Bodybuilder", "position": [-3.3, 0, 11.8], "components": [{"type": "BodybuilderController"}],
              "children": [
                  {"name": "Plinth", "components": [model("box", [1.0, 0.5, 1.0], [0, 0.25, 0], "#8C8C8C", True)]},
                  {"name": "Body", "components": [model("capsule", [0.8, 1.3, 0.5], [0, 1.4, 0], "#D4AF37", True)]},
                  {"name": "Head", "components": [model("sphere", [0.36, 0.4, 0.36], [0, 2.25, 0], "#D4AF37")]},
                  {"name": "ArmL", "rotation": [0, 0, 60],
                   "components": [model("capsule", [0.22, 0.8, 0.22], [0, 0.4, 0], "#D4AF37")], "position": [-0.45, 1.8, 0]},
                  {"name": "ArmR", "rotation": [0, 0, -60],
                   "components": [model("capsule", [0.22, 0.8, 0.22], [0, 0.4, 0], "#D4AF37")], "position": [0.45, 1.8, 0]}]}
    props = [balloon, spin] if n % 2 == 0 else [balloon, statue]
    # The grounds the hall stands on: a tall screen sees well beyond the walls.
    lawn = {"name": "Lawn", "position": [0, -0.25, 0], "components": [
        model("box", [160, 0.1, 160], [0, -0.05, 0], LAWN)]}
    props = props if n != 1 else [spin, balloon]
    return [{"name": "Decor", "children": props + [lawn]}]


def main(assets=None):
    scenes = os.path.join(assets, "scenes") if assets else SCENES
    templates = os.path.join(assets, "templates") if assets else TEMPLATES
    os.makedirs(scenes, exist_ok=True)
    os.makedirs(templates, exist_ok=True)
    with open(os.path.join(templates, "Level.json"), "w") as f:
        json.dump(level_template(), f, indent=2)
        f.write("\n")
    for n in LOOKS:
        with open(os.path.join(scenes, f"Level{n}.json"), "w") as f:
            json.dump(level(n), f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else None)
