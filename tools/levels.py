#!/usr/bin/env python3
"""Writes assets/scenes/Level1.json ... Level10.json.

Every level has the same skeleton (the managers, the navigation mesh, the camera, the
starting floor with its walls, the customers' way in and out) and its own look and
starting machines. Edit the tables below and run this script again; the scene files it
writes are committed.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "assets", "scenes")

# Per level: floor colour, wall colour, accent colour.
LOOKS = {
    1: ("#DCD3C4", "#6C8EBF", "#FF8A3D"),
    2: ("#C9D8C5", "#4F7C65", "#FFD23D"),
    3: ("#D8C9D8", "#7A5C8E", "#3DDCB4"),
    4: ("#C5D3DC", "#3F6E8C", "#FF5D73"),
    5: ("#E0D2B8", "#8C6A3F", "#6FD3FF"),
    6: ("#CFCFCF", "#505A66", "#FFB03D"),
    7: ("#E3C9C0", "#A0524A", "#7DE37A"),
    8: ("#C8E0DE", "#2F8078", "#FF7AD9"),
    9: ("#DEDCC0", "#7E7A35", "#7A9BFF"),
    10: ("#D5C8E8", "#5A4A8C", "#FFE45D"),
}

# Machines standing at level start: (template, x, z, yaw degrees).
STARTING_MACHINES = {
    1: [("Treadmill", 0, 0, 0)],
    2: [("Treadmill", -3.5, 0, 0), ("KettlebellMachine", 3.5, 0, 0)],
    3: [("Treadmill", -3.5, 0, 0), ("DumbellMachine", 3.5, 0, 0)],
    4: [("Treadmill", -3.5, 0, 0), ("BarbellMachine", 3.5, 0, 0)],
    5: [("Treadmill", -3.5, 0, 0), ("BoxingMachine", 3.5, 0, 0)],
    6: [("Treadmill", -3.5, 0, 0), ("BackflipMachine", 3.5, 0, 0)],
    7: [("KettlebellMachine", -4.5, 0, 0), ("Treadmill", 0, 0, 0), ("DumbellMachine", 4.5, 0, 0)],
    8: [("BarbellMachine", -4.5, 0, 0), ("Treadmill", 0, 0, 0), ("BoxingMachine", 4.5, 0, 0)],
    9: [("BackflipMachine", -4.5, 0, 0), ("Treadmill", 0, 0, 0), ("KettlebellMachine", 4.5, 0, 0)],
    10: [("DumbellMachine", -4.5, 0, 0), ("Treadmill", 0, 0, 0), ("BarbellMachine", 4.5, 0, 0)],
}

# The starting area: x from -8 to 8, z from -4 to 10 (the gym grows toward -z).
FLOOR_HALF_WIDTH = 8.0
FLOOR_NEAR, FLOOR_FAR = 10.0, -4.0
WALL_THICKNESS, WALL_HEIGHT = 0.4, 2.5


def box(name, position, size, color, solid=True, obstacle=True):
    components = [{"type": "Model", "shape": "box", "size": size, "center": [0, size[1] / 2, 0], "color": color}]
    if solid:
        components.append({"type": "Collider", "shape": "box", "size": size, "center": [0, size[1] / 2, 0]})
    if obstacle:
        components.append({"type": "NavObstacle", "size": size, "center": [0, size[1] / 2, 0]})
    return {"name": name, "position": position, "components": components}


def level(n):
    floor_color, wall_color, accent = LOOKS[n]
    depth = FLOOR_NEAR - FLOOR_FAR
    mid_z = (FLOOR_NEAR + FLOOR_FAR) / 2
    width = 2 * FLOOR_HALF_WIDTH
    objects = [
        {
            "name": "GameManager",
            "components": [{"type": "GameManager", "navmesh": "NavMesh", "maxnbractivatedzones": 5}],
        },
        {"name": "NavMesh", "components": [{"type": "NavMeshBuilder"}]},
        {
            "name": "Camera",
            "position": [0, 12, -4],
            "rotation": [52, 0, 0],
            "components": [{"type": "Camera", "fieldOfView": 50},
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
        {
            "name": "Walls",
            "children": [
                box("Left", [-FLOOR_HALF_WIDTH - WALL_THICKNESS / 2, 0, mid_z], [WALL_THICKNESS, WALL_HEIGHT, depth], wall_color),
                box("Right", [FLOOR_HALF_WIDTH + WALL_THICKNESS / 2, 0, mid_z], [WALL_THICKNESS, WALL_HEIGHT, depth], wall_color),
                # The near wall leaves a doorway in the middle for the customers.
                box("NearLeft", [-5, 0, FLOOR_NEAR + WALL_THICKNESS / 2], [6, WALL_HEIGHT, WALL_THICKNESS], wall_color),
                box("NearRight", [5, 0, FLOOR_NEAR + WALL_THICKNESS / 2], [6, WALL_HEIGHT, WALL_THICKNESS], wall_color),
            ],
        },
    ]
    objects += serve_loop(n)
    objects += user_interface()
    return {"_": "Written by tools/levels.py: edit the script, not this file.", "scene": f"Level{n}", "objects": objects}


def rect(anchor_min, anchor_max, size, position=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "UiRect", "anchorMin": [*anchor_min, 0], "anchorMax": [*anchor_max, 0],
            "pivot": [*pivot, 0], "anchoredPosition": [*position, 0], "size": [*size, 0]}


def serve_loop(n):
    """The runner, its joystick and stacking bar, the camera's follow, the supply zones, the
    customers' spawner and exit, the sound cues and the machines standing at level start."""
    objects = [
        {"name": "SoundManager", "components": [
            {"type": "AudioSource", "volume": 0.8},
            {"type": "SoundManager", "stackSound": "pickup", "collectSound": "coin", "spawnSound": "unlock",
             "clickSound": "click", "moneySound": "coin", "winSound": "success"}]},
        {"name": "Runner", "template": "Runner", "position": [0, 0, 5], "overrides": {
            "PlayerController.joystick": "UI/JoystickView/Joystick",
            "PlayerController.progressBar": "StackBar/Fill",
            "PlayerController.maxText": "StackBar/Max"}},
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
                                                             "bold": True, "color": "#FF5D5D"}]}]},
        {"name": "DrinkZone", "template": "DrinkZone", "position": [-5, 0, 4]},
        {"name": "WaterZone", "template": "WaterZone", "position": [5, 0, 4]},
        {"name": "CustomersSpawner", "position": [-1.2, 0, 9.3], "components": [
            {"type": "CustomersSpawner",
             "cutomerTemplate": ["CustomerNormal1", "CustomerNormal2", "CustomerFatman"],
             "vipCutomerTemplate": "CustomerVIP", "bodybuilderCutomerTemplate": "CustomerBodybuilder",
             "cashier": "Exit"}]},
        {"name": "Exit", "position": [1.2, 0, 9.3]},
    ]
    for template, x, z, yaw in STARTING_MACHINES[n]:
        objects.append({"name": template, "template": template,
                        "position": [x, 0, z], "rotation": [0, yaw, 0]})
    return objects


def user_interface():
    """The screens, the HUD with the money and the upgrade shop: one instance of the UI
    template (tools/uitemplate.py writes it), the same in every level."""
    return [{"name": "UI", "template": "UI"}]


def main():
    os.makedirs(SCENES, exist_ok=True)
    for n in LOOKS:
        with open(os.path.join(SCENES, f"Level{n}.json"), "w") as f:
            json.dump(level(n), f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
