#!/usr/bin/env python3
"""Writes assets/templates/UI.json: the level's user interface, one canvas with UIManager,
the upgrade shop's component and the six views, laid out for a phone held upright
(1080 x 1920 reference pixels, fitted inside the window; corners and edges anchored, so a
taller phone keeps the counter in its corner and the panels whole), and for a phone on its side
(1440 x 1080, the shop's cards in two rows).

Edit the tables below and run this script again (given a folder, it writes FOLDER/templates/
instead); the template it writes is committed. The
nine prices are the buy buttons' arguments: the shop holds no prices of its own.
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "templates", "UI.json")

# The shop's nine items in the order of its table: label, operation, price, the two fields of
# UpgradeViewManager that name the buy button and the check object, and the card's colour.
SHOP = [
    ("CASHIER", "BuyCashier", 300, "cashier", "#F2B134"),
    ("ASSISTANT 1", "BuyAssissant1", 200, "assisstant1", "#4DB6AC"),
    ("ASSISTANT 2", "BuyAssissant2", 400, "assisstant2", "#4DB6AC"),
    ("ASSISTANT 3", "BuyAssissant3", 600, "assisstant3", "#4DB6AC"),
    ("YOUR\nCAPACITY", "BuyYourCapacity", 150, "yourCapacity", "#7E8CE0"),
    ("YOUR\nPICK-UP SPEED", "BuyYourChargeSpeed", 150, "yourChargeSpeed", "#7E8CE0"),
    ("HELPER\nCAPACITY", "BuyAssisstantCapacity", 250, "assisstantCapacity", "#E57373"),
    ("HELPER\nPICK-UP SPEED", "BuyAssisstantChargeSpeed", 250, "assisstantChargeSpeed", "#E57373"),
    ("VIP\nCLIENTS", "BuyVIPClient", 500, "vip", "#BA68C8"),
]

INK = "#26313B"
# The smallest side of anything a finger presses, in reference pixels: 48 dp on a phone held
# upright whose 1080 px short side spans 411 dp (2.625 px per dp; see docs/ui.md).
TOUCH = 128
GOOD = "#3DBE6A"
GOLD = "#FFC83D"


def rect(anchor_min=(0.5, 0.5), anchor_max=None, size=(100, 100), position=(0, 0), pivot=(0.5, 0.5),
         blocks=False):
    anchor_max = anchor_max or anchor_min
    r = {"type": "UiRect", "anchorMin": [*anchor_min, 0], "anchorMax": [*anchor_max, 0],
         "pivot": [*pivot, 0], "anchoredPosition": [*position, 0], "size": [*size, 0]}
    if blocks:
        r["blocksPointer"] = True
    return r


def fill(blocks=False):
    return rect((0, 0), (1, 1), (0, 0), blocks=blocks)


def screen(blocks=False):
    """A shade over the whole window, under a phone's notch and home bar too."""
    r = fill(blocks)
    r["ignoresSafeArea"] = True
    return r


def image(color, icon=None):
    c = {"type": "UiImage", "color": color}
    if icon:
        c["icon"] = icon
    return c


# The dark edge of texts drawn straight over the world (the world labels' own, tools/zones.py), so
# that white reads on the light floor and on a white request bubble alike.
OUTLINE = [0.1, 0.12, 0.18, 0.9]


def text(value, size, color="#FFFFFF", bold=True, outlined=False):
    t = {"type": "UiText", "text": value, "fontSize": size, "color": color, "bold": bold}
    if outlined:
        t.update({"outlineColor": OUTLINE, "outlineWidth": 4 if size <= 80 else 6})
    return t


def label(name, value, size, color="#FFFFFF", box=None, outlined=False):
    return {"name": name, "components": [box or fill(), text(value, size, color, outlined=outlined)]}


def button(name, box, color, caption, target, operation, argument=None, active=True):
    b = {"type": "Button", "target": target, "operation": operation}
    if argument is not None:
        b.update({"argument": argument, "hasArgument": True})
    o = {"name": name, "components": [box, image(color), b], "children": [label("Caption", caption, 56)]}
    if not active:
        o["active"] = False
    return o


def joystick_view():
    return {"name": "JoystickView", "children": [
        {"name": "Joystick", "components": [
            rect((0, 0.35), (1, 1), (0, 0)),
            {"type": "Joystick", "handleRange": 140, "deadZone": 0.1,
             "background": "JoystickView/Joystick/Base", "handle": "JoystickView/Joystick/Base/Handle"}],
         "children": [
            {"name": "Base", "components": [rect(size=(300, 300)), image("#FFFFFF40", "circle")], "children": [
                {"name": "Handle", "components": [rect(size=(130, 130)), image("#FFFFFFC0", "circle")]}]}]}]}


def pause_icon():
    # Two white bars.
    return [{"name": "Bar" + side, "components": [rect((0.5, 0.5), size=(18, 54), position=(dx, 0)), image("#FFFFFF")]}
            for side, dx in (("L", -15), ("R", 15))]


# A hand over "DRAG TO MOVE" in the joystick's area, until the first move. Each of the hand's
# white parts lies on a dark one a little larger, its outline.
def move_hint():
    parts = [("Palm", (92, 86), (0, 30), "circle"), ("Finger", (34, 96), (0, -34), None),
             ("Tip", (34, 34), (0, -82), "circle")]
    edge = [part(name + "Edge", rect(size=(w + 10, h + 10), position=at), "#1A1F2EB3", icon)
            for name, (w, h), at, icon in parts]
    white = [part(name, rect(size=size, position=at), "#FFFFFFF2", icon) for name, size, at, icon in parts]
    touch = part("Touch", rect(size=(70, 70), position=(0, -86)), "#FFFFFF55", "ring")
    hand = {"name": "Hand", "components": [rect((0.5, 0.5), size=(120, 150), position=(0, -40))],
            "children": edge + white + [touch]}
    # Turned on its side, the runner stands in the middle of the screen: the hint keeps to the
    # bottom, clear of it.
    return {"name": "MoveHint", "components": [rect((0.5, 1), size=(700, 330), position=(0, -300), pivot=(0.5, 1)),
                                               wide(rect((0.5, 1), size=(700, 330), position=(0, -40), pivot=(0.5, 1))),
                                               {"type": "MoveHint", "joystick": "JoystickView/Joystick",
                                                "hand": "InGameView/MoveHint/Hand"}],
            "children": [hand, label("Caption", "DRAG TO MOVE", 64, "#FFFFFF",
                                     rect((0.5, 1), size=(700, 90), pivot=(0.5, 1)), outlined=True)]}


# The pointer at the screen's edge toward the guide's place when that place is off screen.
def guide_pointer():
    # An arrow head pointing up, in three steps.
    arrow = [part("Step%d" % i, rect(size=(64 - 22 * i, 16), position=(0, 18 - 16 * i)), INK) for i in range(3)]
    pointer = {"name": "Pointer", "active": False,
               "components": [rect((0, 0), size=(110, 110), pivot=(0.5, 0.5)), image(GOLD, "circle")],
               "children": arrow}
    return {"name": "GuidePointer", "components": [fill(), {"type": "GuidePointer", "pointer": "InGameView/GuidePointer/Pointer"}],
            "children": [pointer]}


def in_game_view():
    return {"name": "InGameView", "active": False, "components": [
        {"type": "InGameViewManager", "scoreText": "InGameView/Money/Score", "moneyTemplate": "UiCoin",
         "moneyTarget": "InGameView/Money/Icon", "floatingCheeringText": "UiCheeringText",
         "floatingTapText": "UiTapText"},
        {"type": "HudStatus", "levelText": "InGameView/Status/Level", "progressBar": "InGameView/Status/Bar",
         "progressText": "InGameView/Status/Bar/Caption"}],
        "children": [
        {"name": "Money", "components": [rect((1, 0), size=(360, 116), position=(-36, 72), pivot=(1, 0)),
                                         image("#00000070")],
         "children": [
            {"name": "Icon", "components": [rect((0, 0.5), size=(88, 88), position=(16, 0), pivot=(0, 0.5)),
                                            image(GOLD, "coin")]},
            {"name": "Score", "components": [rect((0, 0), (1, 1), (-136, 0), position=(52, 0)),
                                             text("0", 68)]}]},
        {"name": "Status", "components": [rect((0.5, 0), size=(400, 150), position=(-110, 60), pivot=(0.5, 0))],
         "children": [
            label("Level", "LEVEL 1", 56, box=rect((0.5, 0), size=(400, 70), pivot=(0.5, 0)), outlined=True),
            {"name": "Bar", "components": [rect((0.5, 0), size=(400, 56), position=(0, 82), pivot=(0.5, 0)),
                                           image("#00000080"),
                                           {"type": "ProgressBar", "fill": "InGameView/Status/Bar/Fill"}],
             "children": [
                {"name": "Fill", "components": [rect((0, 0), (1, 1), (-10, -10)), image(GOOD),]},
                label("Caption", "NEXT ZONE", 34)]}]},
        move_hint(),
        guide_pointer(),
        {"name": "Pause", "components": [rect((0, 0), size=(TOUCH, TOUCH), position=(36, 66), pivot=(0, 0)),
                                         image("#00000070"),
                                         {"type": "Button", "target": "InGameView", "operation": "Pause"}],
         "children": pause_icon()}]}


def main_menu_view():
    return {"name": "MainMenuView", "components": [{"type": "MainMenuViewManager",
                                                    "currentLevel": "MainMenuView/Level"}],
            "children": [
        {"name": "Shade", "components": [screen(), image("#00000040")]},
        label("Level", "LEVEL 1", 120, box=rect((0.5, 0.15), size=(1000, 170)), outlined=True),
        label("Prompt", "TAP TO START", 76, box=rect((0.5, 0.8), size=(1000, 130)), outlined=True),
        sound_button()]}


# The sound on/off switch in the menu's top-right corner; its choice is stored.
def sound_button():
    o = button("Sound", rect((1, 0), size=(360, TOUCH), position=(-40, 60), pivot=(1, 0)), "#2F80EDE6",
               "SOUND: ON", "MainMenuView/Sound", "ToggleSound")
    o["components"].append({"type": "SoundToggle", "label": "MainMenuView/Sound/Caption"})
    o["children"][0]["components"][1]["fontSize"] = 46
    return o


def part(name, box, color, icon=None, rotation=None):
    o = {"name": name, "components": [box, image(color, icon)]}
    if rotation is not None:
        o["rotation"] = [0, 0, rotation]
    return o


def person(dx=0, scale=1.0, color="#FFFFFF"):
    # A head over shoulders.
    return [part("Head", rect(size=(34 * scale, 34 * scale), position=(dx, -20 * scale)), color, "circle"),
            part("Body", rect(size=(56 * scale, 34 * scale), position=(dx, 18 * scale)), color)]


def cans(color="#FFFFFF"):
    # Three cans stacked two and one: carrying more.
    at = ((-20, 16), (20, 16), (0, -22))
    return [part("Can%d" % i, rect(size=(42, 42), position=p), color, "energy-drink") for i, p in enumerate(at)]


def speed_lines(color="#FFFFFF"):
    # A can with lines trailing behind it: picking up faster.
    lines = [part("Line%d" % i, rect(size=(26 - 6 * abs(i - 1), 7), position=(-30, -14 + 14 * i)), color)
             for i in range(3)]
    return lines + [part("Can", rect(size=(54, 54), position=(14, 0)), color, "energy-drink")]


# What each card's badge shows, drawn from the UI's own shapes.
def badge_icon(operation):
    if operation == "BuyCashier":
        return person(-14, 0.9) + [part("Coin", rect(size=(44, 44), position=(24, 14)), GOLD, "coin")]
    if operation.startswith("BuyAssissant"):
        return person(0, 1.1) + [part("Number", rect(size=(34, 34), position=(30, -26)), INK, "circle"),
                                 label("Digit", operation[-1], 26, box=rect(size=(34, 34), position=(30, -26)))]
    if operation == "BuyYourCapacity" or operation == "BuyAssisstantCapacity":
        return cans()
    if operation == "BuyYourChargeSpeed" or operation == "BuyAssisstantChargeSpeed":
        return speed_lines()
    return [part("Coin", rect(size=(84, 84)), GOLD, "circle"), label("Vip", "VIP", 34, INK, rect(size=(84, 84)))]


def wide(box):
    """The same rectangle's values for a window wider than tall (a WideRect beside the UiRect)."""
    w = dict(box)
    w["type"] = "WideRect"
    w.pop("blocksPointer", None)
    return w


# The shop's cards: three rows of three on a phone held upright; turned, two rows (five and four)
# of narrower cards, so the panel fits the wide layout's height with its buttons as large.
CARD_HEIGHT = 410
TALL_CARD, TALL_COLUMNS = 300, 3
WIDE_CARD, WIDE_COLUMNS = 260, 5
WIDE_PANEL = (WIDE_COLUMNS * WIDE_CARD + (WIDE_COLUMNS - 1) * 16 + 48, 180 + 2 * CARD_HEIGHT + 16 + 24)


def card_place(index, card, columns, gap, top):
    column, row = index % columns, index // columns
    in_row = min(columns, len(SHOP) - row * columns)
    x = (column - (in_row - 1) / 2) * (card + gap)
    return rect((0.5, 0), size=(card, CARD_HEIGHT), position=(x, top + row * (CARD_HEIGHT + gap)), pivot=(0.5, 0))


def shop_card(index, item):
    name, operation, price, field, color = item
    box = card_place(index, TALL_CARD, TALL_COLUMNS, 20, 200)
    wide_box = wide(card_place(index, WIDE_CARD, WIDE_COLUMNS, 16, 180))
    slot = rect((0.5, 1), size=(TALL_CARD - 36, TOUCH), position=(0, -18), pivot=(0.5, 1))
    wide_slot = wide(rect((0.5, 1), size=(WIDE_CARD - 28, TOUCH), position=(0, -18), pivot=(0.5, 1)))
    name_box = rect((0.5, 0), size=(TALL_CARD - 10, 110), position=(0, 12), pivot=(0.5, 0))
    long_name = max(len(line) for line in name.split("\n")) > 9
    buy = button("Buy", slot, GOOD, str(price), ".", operation, price)
    buy["components"].append(wide_slot)
    name_label = label("Name", name, 36 if long_name else 44, INK, name_box)
    name_label["components"].append(wide(rect((0.5, 0), size=(WIDE_CARD - 10, 110), position=(0, 12), pivot=(0.5, 0))))
    return {"name": operation[3:], "components": [box, wide_box, image("#FFFFFF")], "children": [
        name_label,
        {"name": "Badge", "components": [rect((0.5, 0), size=(116, 116), position=(0, 128), pivot=(0.5, 0)),
                                         image(color, "circle")], "children": badge_icon(operation)},
        buy,
        {"name": "Check", "active": False, "components": [slot, wide_slot, image("#3DBE6A59")],
         "children": [label("Caption", "OWNED", 52, GOOD)]}]}


def upgrade_view():
    top = rect((0.5, 0), size=(680, 130), position=(-20, 36), pivot=(0.5, 0))
    panel = {"name": "Panel", "components": [rect(size=(1000, 1540), blocks=True), wide(rect(size=WIDE_PANEL)),
                                             image("#F4F1EA")],
             "children": [
        {"name": "NotEnoughFunds", "components": [top, image("#E5484D")],
         "children": [label("Caption", "NOT ENOUGH MONEY", 60)]},
        {"name": "Title", "components": [top, image("#2F6FED")], "children": [label("Caption", "UPGRADES", 72)]},
        button("Close", rect((1, 0), size=(TOUCH, TOUCH), position=(-12, 37), pivot=(1, 0)), "#E5484D", "X",
               ".", "HideUpgradeUI"),
    ]}
    panel["children"] += [shop_card(i, item) for i, item in enumerate(SHOP)]
    return {"name": "UpgradeView", "active": False,
            "components": [screen(blocks=True), image("#00000080"), {"type": "ShopCards"}],
            "children": [panel]}


def end_view(name, manager, title, title_color, caption):
    return {"name": name, "active": False, "components": [screen(blocks=True), image("#000000A0"), {"type": manager}],
            "children": [
        label("Title", title, 110, title_color, rect((0.5, 0.3), size=(1040, 200)), outlined=True),
        button("Button", rect((0.5, 0.7), size=(620, 180)), GOOD, caption, name, "RestartGame")]}


CONFETTI = ["#F2545B", "#3E8BFF", "#3DBE6A", "#FFC83D", "#B36BE6", "#FF8A3D"]


# The win screen: its title names the level, a summary says what it earned, confetti fall over
# it (drawn behind the button, which stays pressable: the pieces block nothing).
def win_view():
    view = end_view("WinView", "WinViewManager", "LEVEL COMPLETE!", GOLD, "NEXT LEVEL")
    view["components"].append({"type": "WinCelebration", "title": "WinView/Title", "summary": "WinView/Summary",
                               "confetti": "WinView/Confetti", "effects": "Effects"})
    pieces = []
    for i in range(36):
        size = (26, 40) if i % 3 else (34, 20)
        pieces.append({"name": "Piece%d" % i, "components": [rect((0.5, 0), size=size), image(CONFETTI[i % len(CONFETTI)])]})
    confetti = {"name": "Confetti", "components": [fill()], "children": pieces}
    summary = {"name": "Summary", "components": [rect((0.5, 0.45), size=(900, 130)), image("#FFFFFF1A")],
               "children": [label("Caption", "MONEY EARNED: 0", 64, "#FFFFFF")]}
    view["children"][0]["components"][1]["fontSize"] = 92  # "LEVEL 10 COMPLETE!" fits too
    view["children"] = [confetti, view["children"][0], summary, view["children"][1]]
    # The summary's text is on its caption.
    view["components"][-1]["summary"] = "WinView/Summary/Caption"
    return view


# The game's feedback (coins into spots, pops, "+N", the counter's bump); it draws nothing itself.
def effects():
    return {"name": "Effects", "components": [
        {"type": "Effects", "coinTemplate": "FxCoin", "sparkTemplate": "FxSpark", "gainTemplate": "FxGain",
         "hud": "InGameView", "counter": "InGameView/Money",
         "score": "InGameView/Money/Score", "shop": "UpgradeView"}]}


def shop_fields():
    fields = {"notenoughfundsView": "UpgradeView/Panel/NotEnoughFunds",
              "cashierTemplate": "Cashier", "assisstant1Template": "Assistant"}
    for _, operation, _, field, _ in SHOP:
        card = "UpgradeView/Panel/" + operation[3:]
        fields[field + "BuyButton"] = card + "/Buy"
        fields[field + "CheckButton"] = card + "/Check"
    return fields


def template():
    views = {"InGameView": "InGameView", "MainMenuView": "MainMenuView", "WinView": "WinView",
             "LoseView": "LoseView", "JoystickView": "JoystickView", "UpgradeView": "UpgradeView"}
    # Drawing order is pressing order reversed: the joystick lies under everything, the end
    # screens over everything. The views that UIManager hides at start-up are inactive in the
    # data already, so the HUD first starts (and listens) when the game starts.
    return {
        "_": "Written by tools/uitemplate.py: edit the script, not this file.",
        "template": "UI",
        "root": {
            "name": "UI",
            # Turned on its side, a phone lays the UI out for 1440 x 1080 (4:3 and wider windows keep
            # the upright layout's sizes at their short side: 48 dp touch targets).
            "components": [{"type": "UiCanvas", "fitInside": True, "sortOrder": 10, "wideResolution": [1440, 1080, 0]},
                           {"type": "UIManager", **views},
                           {"type": "UpgradeViewManager", **shop_fields()}],
            "children": [effects(), joystick_view(), in_game_view(), main_menu_view(), upgrade_view(),
                         win_view(),
                         end_view("LoseView", "LoseViewManager", "LEVEL FAILED", "#FF7A7A", "TRY AGAIN")],
        },
    }


def main(assets=None):
    out = os.path.join(assets, "templates", "UI.json") if assets else OUT
    os.makedirs(os.path.dirname(out), exist_ok=True)
    text = json.dumps(template(), indent=1)
    # Short lists of numbers on one line: [0.5, 0, 0] reads better than four lines.
    text = re.sub(r"\[\s*(-?[\d.]+),\s*(-?[\d.]+),\s*(-?[\d.]+)\s*\]", r"[\1, \2, \3]", text)
    with open(out, "w") as f:
        f.write(text + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else None)
