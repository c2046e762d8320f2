#!/usr/bin/env python3
"""The balance of the ten levels: how long the autoplay player takes to win each one.

Reads the scene data (level scenes, zone, spot, machine, runner, customer, staff and UI
templates) and plays every level on the game's own timings: customers walk from the doorway to
their machine, ask for 1 to 3 drinks of one kind, drink, work out, dance and leave their money
piles; the runner fetches drinks at the supply zones one per pick-up time, hands them over 0.2 s
apart and collects the piles, walking until it stands inside the volume it heads for; the
assistants and the cashier bought in the shop go about it as the game runs them (zone, customer
and machine picked at random); a pile is worth 10 on level 1 and 5 later; spots are paid one
unit per frame with the rest on the fiftieth tick; the exit costs the level number times 5000.
The player decides as the autoplay player does: the next spot as soon as it is affordable, the
shop's items in its order, the exit in instalments, then payouts and waiting customers, then
drinks to fetch. Each level is played with the staff bought and without.

    tools/balance.py             the sheet as Markdown (docs/balance.md is made from it)
    tools/balance.py --seeds 5   more seeds per level
    tools/balance.py --skip BuyYourChargeSpeed   the times without that item (what it is worth)
"""
import argparse
import copy
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zones  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")

# Timings of the game's rules (seconds).
HANDOVER = 0.2         # per drink flying from the stack into the machine
TAKE_START, TAKE_EACH = 0.5, 0.2  # the customer starts taking drinks, then one per 0.2 s
INTRO = 0.5            # the workout intro clip
DANCE = 2.0            # the dance clip, then the piles appear and the customer walks out
PILE = 0.01            # each pile shown or collected
COIN_FLIGHT = 0.5      # a coin flies to the counter
FRAME = 1 / 60
EXIT_PER_LEVEL = 5000
VIP_CHANCE = 1 / 5     # with VIP clients bought, for every machine but the dumbbells

# The player, as the autoplay player plays: it decides five times a second and walks the
# navigation mesh's paths around machines and customers.
DETOUR = 1.2           # path length over the straight line
THINK = 0.1            # seconds before each new errand
EXIT_INSTALMENT = 1500 # the exit is paid in parts of at least this much
SHOP_SHARE_OF_EXIT = 0.125  # an item is bought when it costs at most this share of the exit
ZONE_ARRIVAL, CUSTOMER_ARRIVAL = 0.5, 1.25  # the staff's arrival distances
# Where the shop creates its workers (the shop's spawn points).
ASSISTANT_HOMES = [(-2, 3), (5, 3), (-3, 1)]
CASHIER_HOME = (-5, 3)

# The assistants, the cashier and the assistants' upgrades.
STAFF_ITEMS = {"BuyAssissant1", "BuyAssissant2", "BuyAssissant3", "BuyCashier", "BuyAssisstantChargeSpeed",
               "BuyAssisstantCapacity"}
# The shop's order, the autoplay player's.
SHOP_ORDER = ["BuyYourChargeSpeed", "BuyAssissant1", "BuyCashier", "BuyYourCapacity", "BuyAssissant2",
              "BuyAssisstantChargeSpeed", "BuyAssissant3", "BuyAssisstantCapacity", "BuyVIPClient"]


def load(kind, name):
    with open(os.path.join(ASSETS, kind, f"{name}.json")) as f:
        return json.load(f)


def components(obj):
    for c in obj.get("components", []):
        yield c
    for child in obj.get("children", []):
        yield from components(child)


def component(obj, type_name):
    for c in components(obj):
        if c["type"] == type_name:
            return c
    return None


def machine_data():
    """Per machine template: its type and the number of ordinary and VIP piles."""
    out = {}
    for kind, (template, price) in zones.MACHINES.items():
        mc = component(load("templates", template)["root"], "MachineController")
        out[template] = dict(type=kind, piles=len(mc["money"]), vip=len(mc["vipmoney"]), price=price)
    return out


def shop_prices():
    """The nine buy buttons' prices, as the UI template binds them."""
    prices = {}

    def walk(obj):
        for c in obj.get("components", []):
            if c["type"] == "Button" and c.get("hasArgument"):
                prices[c["operation"]] = c["argument"]
        for child in obj.get("children", []):
            walk(child)
    walk(load("templates", "UI")["root"])
    return prices


class Spot:
    def __init__(self, kind, x, z, price, sells=None, fridge=None):
        self.kind, self.x, self.z, self.price, self.sells, self.fridge = kind, x, z, price, sells, fridge


def piece_spots(template, ox, oz):
    """The machine and fridge spots of a zone piece placed at (ox, oz)."""
    out = []
    for child in load("templates", template)["root"].get("children", []):
        t = child.get("template", "")
        x, _, z = child.get("position", [0, 0, 0])
        if t.startswith("MachinePlaceholder"):
            pc = component(load("templates", t)["root"], "PlaceholderController")
            out.append(Spot("machine", ox + x, oz + z, pc["price"], sells=pc["machineTemplate"]))
        elif t.startswith("FridgePlaceholder"):
            fc = component(load("templates", t)["root"], "FridgePlaceholderController")
            out.append(Spot("fridge", ox + x, oz + z, fc["price"], fridge=fc["machineTemplate"]))
    return out


def scene_objects(name):
    """The objects of a scene as the game builds them: those of the template it starts from,
    with the scene's overrides, then its own."""
    scene = load("scenes", name)
    objects = copy.deepcopy(load("templates", scene["template"])["objects"]) if "template" in scene else []
    objects += scene["objects"]
    for key, value in scene.get("overrides", {}).items():
        target, _, what = key.partition(":")
        names = target.split("/")
        obj = next(o for o in objects if o.get("name") == names[0])
        while len(names) > 1 and any(c.get("name") == names[1] for c in obj.get("children", [])):
            names.pop(0)
            obj = next(c for c in obj["children"] if c.get("name") == names[0])
        comp = None
        if "." in what and len(names) == 1:
            comp = next((c for c in obj.get("components", []) if c["type"] == what.split(".")[0]), None)
        if comp is not None:
            comp[what.split(".", 1)[1]] = value
        elif len(names) == 1 and "." not in what:
            obj[what] = value
        else:  # inside a template's copy: the instance's own override
            inner = "/".join(names[1:])
            obj.setdefault("overrides", {})[f"{inner}:{what}" if inner else what] = value
    return objects


class Level:
    """What one level scene holds, read from its file."""

    def __init__(self, n):
        self.n = n
        scene = {"objects": scene_objects(f"Level{n}")}
        objs = {o.get("name"): o for o in scene["objects"]}
        gm = component(objs["GameManager"], "GameManager")
        self.max_zones = gm["maxnbractivatedzones"]
        self.kinds = [t[len("Zone"):-len("Placeholder")] for t in gm["zonesPlaceholdersTemplates"]]
        self.machines, self.supplies = [], []  # (template, x, z), (kind, x, z)
        first = None
        for o in scene["objects"]:
            t, (x, _, z) = o.get("template"), o.get("position", [0, 0, 0])
            if t in MACHINES and o.get("active", True):
                self.machines.append((t, x, z))
            elif t == "DrinkZone":
                self.supplies.append(("energy", x, z))
            elif t == "WaterZone":
                self.supplies.append(("water", x, z))
            elif o.get("name") == "FirstMachineSpot":
                pc = component(load("templates", t)["root"], "PlaceholderController")
                first = Spot("machine", x, z, pc["price"], sells=pc["machineTemplate"])
            elif t == "UpgradeZone":
                self.upgrade = (x, z)
            elif o.get("name") == "CustomersSpawner":
                self.door = (x, z)
            elif o.get("name") == "Runner":
                self.start = (x, z)
        runner = component(load("templates", "Runner")["root"], "PlayerController")
        self.runner_speed, self.stackdelay = runner["speedMover"], runner["stackdelay"]
        self.capacity = runner["maxStack"]
        customer = load("templates", "Customer")["root"]  # every customer look is an instance of it
        self.customer_speed = component(customer, "NavAgent")["speed"]
        self.slimtime = component(customer, "CustomerController")["slimtime"]
        # How near a volume's centre the runner's body is inside it: the volume's smaller
        # half-extent and the body's radius.
        body = component(load("templates", "Runner")["root"], "Collider")["radius"]

        def reach(template):
            root = load("templates", template)["root"]
            trigger = next(c for c in components(root) if c["type"] == "Collider" and c.get("isTrigger"))
            return min(trigger["size"][0], trigger["size"][2]) / 2 + body
        self.reach = {"machine": reach("Treadmill"), "DrinkZone": reach("DrinkZone"),
                      "UpgradeZone": reach("UpgradeZone"), "spot": reach("MachinePlaceholderBoxing")}
        assistant = load("templates", "Assistant")["root"]
        self.assistant_speed = component(assistant, "NavAgent")["speed"]
        self.assistant_stackdelay = component(assistant, "AssisstantController")["stackdelay"]
        self.cashier_speed = component(load("templates", "Cashier")["root"], "NavAgent")["speed"]
        # The growth, in the order the player meets it: the first spot, then per zone its spot
        # and then its machine and fridge spots.
        self.steps = [[first]]
        for piece, kind, z in zones.walk(self.max_zones, len(self.kinds)):
            name = self.kinds[kind]
            if piece == "placeholder":
                zc = component(load("templates", f"Zone{name}Placeholder")["root"], "ZonePlaceholderController")
                self.steps.append([Spot("zone", 0, z, zc["price"])])
            elif piece == "exit":
                self.steps.append([Spot("exit", 0, z, n * EXIT_PER_LEVEL)])
            else:
                template = f"Zone{name}" + ("Head" if piece == "head" else "")
                self.steps.append(piece_spots(template, 0, z))

    def totals(self):
        spots = [s for step in self.steps for s in step]
        return dict(machines=len(self.machines) + sum(s.kind == "machine" for s in spots),
                    fridges=sum(s.kind == "fridge" for s in spots),
                    spent=sum(s.price for s in spots if s.kind != "exit"))


MACHINES = {}


def dist(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


class Machine:
    def __init__(self, template, x, z, now, sim):
        d = MACHINES[template]
        self.type, self.piles, self.vip_piles = d["type"], d["piles"], d["vip"]
        self.pos = (x, z)
        self.sim = sim
        self.spawn(now)

    def spawn(self, now):
        """A customer sets off from the doorway toward this machine."""
        rng = self.sim.rng
        self.arrive = now + dist(self.sim.level.door, self.pos) * 1.15 / self.sim.level.customer_speed
        self.want = rng.randint(1, 3)
        self.kind = "energy" if rng.random() < 0.5 else "water"
        self.vip = self.sim.vip and self.type != "Dumbell" and rng.random() < VIP_CHANCE
        self.drinks_total = self.want
        self.served_at = None
        self.payout_at = None  # piles ready to collect from then on
        self.claimed = False   # someone is on the way to collect

    def waiting(self, now):
        return self.served_at is None and now >= self.arrive and self.want > 0

    def serve(self, n, now):
        self.want -= n
        if self.want == 0:
            self.served_at = now
            workout = TAKE_START + TAKE_EACH * self.drinks_total + INTRO + self.sim.level.slimtime + DANCE
            self.payout_at = now + workout + PILE * self.total_piles()

    def total_piles(self):
        return self.piles + (self.vip_piles if self.vip else 0)


class Server:
    """The runner (fetches, serves, collects and buys as a first-time player does), an
    assistant or the cashier (both as the game runs them)."""

    def __init__(self, pos, speed, stackdelay, capacity, runner):
        self.pos, self.speed, self.stackdelay, self.capacity, self.runner = pos, speed, stackdelay, capacity, runner
        self.home = pos
        self.free_at = 0.0
        self.carry = {"energy": 0, "water": 0}
        self.refill = "energy"  # an assistant's next pick-up: its stack of that kind filled up

    def walk(self, to, reach=0.0):
        """Walks until `reach` from `to` (the edge of a trigger volume, an arrival distance)."""
        d = dist(self.pos, to)
        if d <= reach:
            return 0.0
        f = (d - reach) / d
        self.pos = (self.pos[0] + (to[0] - self.pos[0]) * f, self.pos[1] + (to[1] - self.pos[1]) * f)
        return (d - reach) * DETOUR / self.speed


class Sim:
    def __init__(self, level, seed, balance=0, staff=True, skip=()):
        self.level, self.rng = level, random.Random(seed)
        self.balance, self.now = balance, 0.0
        self.coin = 10 if level.n == 1 else 5
        self.vip = False
        self.shop = dict(shop_prices())
        self.shop_left = [op for op in SHOP_ORDER
                          if op in self.shop and self.shop[op] <= SHOP_SHARE_OF_EXIT * level.n * EXIT_PER_LEVEL
                          and (staff or op not in STAFF_ITEMS) and op not in skip]
        self.steps = copy.deepcopy(level.steps)
        self.supplies = list(level.supplies)
        self.machines = []
        for i, (t, x, z) in enumerate(level.machines):
            self.machines.append(Machine(t, x, z, 1.5 * i, self))
        self.runner = Server(level.start, level.runner_speed, level.stackdelay, level.capacity, True)
        self.servers = [self.runner]
        self.assistants = []
        self.cashier = None
        self.pending = []  # (time, amount) coins in flight
        self.bought = []

    # Money.
    def credit(self, t, piles):
        self.pending.append((t + COIN_FLIGHT, piles * self.coin))

    def settle(self):
        keep = []
        for t, amount in self.pending:
            if t <= self.now:
                self.balance += amount
            else:
                keep.append((t, amount))
        self.pending = keep

    @staticmethod
    def pay_time(price, balance):
        """Seconds standing on a spot: one unit per frame, the rest on the fiftieth tick."""
        if balance >= price:
            return min(price, 50) * FRAME
        return min(balance, 10**9) * FRAME

    def assistant_errand(self, s):
        """An assistant as the game runs it: it fills its stack of one kind at a supply zone of
        that kind picked at random (energy, then water, at first), then walks to a waiting
        customer picked at random, hands over what it wants and goes to fill up that kind again;
        with nobody waiting it walks home and looks again."""
        if s.refill:
            kind = s.refill
            supply = self.rng.choice([p for p in self.supplies if p[0] == kind])
            t = s.walk((supply[1], supply[2]), ZONE_ARRIVAL) + (s.capacity - s.carry[kind]) * s.stackdelay
            s.carry[kind] = s.capacity
            s.refill = "water" if kind == "energy" and s.carry["water"] < s.capacity else None
            return t
        waiting = [m for m in self.machines if m.waiting(self.now)]
        if not waiting:
            return s.walk(s.home, ZONE_ARRIVAL) + 0.5
        m = self.rng.choice(waiting)
        t = s.walk(m.pos, CUSTOMER_ARRIVAL)
        n = min(s.carry[m.kind], m.want)
        s.carry[m.kind] -= n
        t += n * HANDOVER
        if m.kind == "energy":
            n = m.want  # an energy customer counts as served once the assistant has been there
        m.serve(n, self.now + t)
        s.refill = m.kind
        return t

    def cashier_errand(self, c):
        """The cashier walks to a machine showing money, picked at random, and collects it;
        with none it walks home."""
        ready = [m for m in self.machines if m.payout_at is not None and m.payout_at <= self.now and not m.claimed]
        if not ready:
            return c.walk(c.home, ZONE_ARRIVAL) + 0.5
        m = self.rng.choice(ready)
        t = c.walk(m.pos, ZONE_ARRIVAL)
        m.claimed = True
        self.collect(m, self.now + t)
        return t

    # The errands of one server, chosen when it is free.
    def errand(self, s):
        if s in self.assistants:
            return self.assistant_errand(s)
        if s is self.cashier:
            return self.cashier_errand(s)
        now = self.now
        lv = self.level
        # Buy, as the autoplay player does: a machine, fridge or zone spot as soon as it is
        # affordable; else the shop's next item once affordable while the staff lags behind the
        # gym (one item per spot bought, all of them once only the exit is left); else an
        # instalment on the exit.
        if s.runner:
            step = self.steps[0] if self.steps else []
            affordable = [sp for sp in step if sp.kind != "exit" and sp.price <= self.balance]
            if affordable:
                sp = min(affordable, key=lambda sp: dist(s.pos, (sp.x, sp.z)))
                return self.buy(s, sp)
            spots_bought = sum(1 for _, what in self.bought if not what.startswith("Buy"))
            items = len(self.bought) - spots_bought
            if (self.shop_left and self.shop[self.shop_left[0]] <= self.balance
                    and (items <= spots_bought + 1 or self.saving_for_exit())):
                op = self.shop_left.pop(0)
                t = s.walk(lv.upgrade, lv.reach["UpgradeZone"]) + THINK + 2.0  # opening the shop and pressing the button
                self.balance -= self.shop[op]
                self.bought.append((round(self.now / 60, 1), op))
                self.apply(op)
                return t
            exits = [sp for sp in step if sp.kind == "exit" and self.balance >= min(sp.price, EXIT_INSTALMENT)]
            if exits:
                return self.buy(s, exits[0])
        # Collect a ready payout or hand over what is carried to a waiting customer who wants
        # that kind, whichever is nearer.
        if s.runner:
            ready = [m for m in self.machines if m.payout_at is not None and m.payout_at <= now and not m.claimed]
            # Hand over when it covers the want, or when no more can be carried.
            serve = [m for m in self.machines if m.waiting(now) and s.carry[m.kind] > 0
                     and (s.carry[m.kind] >= m.want or s.carry[m.kind] >= s.capacity)]
            if ready or serve:
                m = min(ready + serve, key=lambda m: dist(s.pos, m.pos))
                t = s.walk(m.pos, lv.reach["machine"]) + THINK
                if m in ready:
                    m.claimed = True
                    self.collect(m, now + t)
                    return t
                n = min(s.carry[m.kind], m.want)
                t += n * HANDOVER
                s.carry[m.kind] -= n
                m.serve(n, now + t)
                return t
        # Fetch the kind most wanted by customers waiting or on their way and not yet carried;
        # with nobody waiting, fill up.
        want = {"energy": 0, "water": 0}
        for m in self.machines:
            if m.served_at is None and m.want > 0:
                want[m.kind] += m.want
        missing = {k: min(want[k], s.capacity) - s.carry[k] for k in want}
        kind = max(missing, key=lambda k: missing[k])
        if missing[kind] > 0:
            n = missing[kind]
        else:
            kind = max(want, key=lambda k: s.capacity - s.carry[k])
            n = s.capacity - s.carry[kind]
        if n <= 0:
            return 0.5  # nothing to do: look around
        supply = min((p for p in self.supplies if p[0] == kind), key=lambda p: dist(s.pos, (p[1], p[2])))
        t = s.walk((supply[1], supply[2]), lv.reach["DrinkZone"]) + THINK + n * s.stackdelay
        s.carry[kind] += n
        return t

    def saving_for_exit(self):
        return bool(self.steps) and self.steps[0] and self.steps[0][0].kind == "exit"

    def collect(self, m, t):
        self.credit(t, m.total_piles())
        m.spawn(t + PILE * m.total_piles())

    def buy(self, s, sp):
        t = s.walk((sp.x, sp.z), self.level.reach["spot"]) + THINK
        paid = min(sp.price, self.balance)
        t += self.pay_time(sp.price, self.balance)
        self.balance -= paid
        sp.price -= paid
        if sp.price > 0:
            return t
        self.steps[0].remove(sp)
        self.bought.append((round(self.now / 60, 1), sp.kind))
        if sp.kind == "machine":
            self.machines.append(Machine(sp.sells, sp.x, sp.z, self.now + t, self))
        elif sp.kind == "fridge":
            self.supplies.append(("energy" if sp.fridge == "DrinkZone" else "water", sp.x, sp.z))
        elif sp.kind == "exit":
            self.won = self.now + t
        if not self.steps[0]:
            self.steps.pop(0)
        return t

    def apply(self, op):
        lv = self.level
        if op.startswith("BuyAssissant") and op[-1].isdigit():
            a = Server(ASSISTANT_HOMES[len(self.assistants)], lv.assistant_speed, self.assistant_delay(),
                       self.assistant_capacity(), False)
            self.assistants.append(a)
            self.servers.append(a)
        elif op == "BuyCashier":
            self.cashier = Server(CASHIER_HOME, lv.cashier_speed, 0, 0, False)
            self.servers.append(self.cashier)
        elif op == "BuyYourCapacity":
            self.runner.capacity = 5
        elif op == "BuyYourChargeSpeed":
            self.runner.stackdelay *= 0.5
        elif op == "BuyAssisstantCapacity":
            for a in self.assistants:
                a.capacity = 4
        elif op == "BuyAssisstantChargeSpeed":
            for a in self.assistants:
                a.stackdelay *= 0.5
        elif op == "BuyVIPClient":
            self.vip = True

    def assistant_delay(self):
        return self.level.assistant_stackdelay * (0.5 if "BuyAssisstantChargeSpeed" not in self.shop_left else 1.0)

    def assistant_capacity(self):
        return 4 if "BuyAssisstantCapacity" not in self.shop_left else 3

    def tick(self, dt=0.25):
        self.settle()
        for s in self.servers:
            if s.free_at <= self.now:
                s.free_at = self.now + max(self.errand(s), FRAME)
        self.now += dt

    def run(self, limit=4 * 3600):
        self.won = None
        while self.won is None and self.now < limit:
            self.tick()
        return self.won


def income_rate(level, seconds=1200, seed=1):
    """Money per minute once everything is built and bought (the level's full gym)."""
    sim = Sim(level, seed, balance=10**9)
    sim.won = None
    sim.steps = [step for step in sim.steps if step and step[0].kind != "exit"]
    while sim.steps or sim.shop_left:
        sim.tick()
    sim.balance, start = 0, sim.now
    while sim.now < start + seconds:
        sim.tick()
    return sim.balance / (seconds / 60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seeds", type=int, default=3)
    parser.add_argument("--piles", help="try other pile counts: Type=N,... (ordinary and VIP)")
    parser.add_argument("--skip", default="", help="shop items the player never buys: Op,... (what an item is worth)")
    args = parser.parse_args()
    MACHINES.update(machine_data())
    if args.piles:
        for item in args.piles.split(","):
            kind, count = item.split("=")
            for d in MACHINES.values():
                if d["type"] == kind:
                    d["piles"] = d["vip"] = int(count)
    shop = shop_prices()
    skip = set(filter(None, args.skip.split(",")))
    print("## Prices\n")
    print("| machine spot | price | machine piles (ordinary + VIP) | one customer pays, level 1 / later |")
    print("|---|---|---|---|")
    for template, d in MACHINES.items():
        print(f"| {d['type']} | {d['price']} | {d['piles']} + {d['vip']} | {d['piles'] * 10} / {d['piles'] * 5} "
              f"(VIP {(d['piles'] + d['vip']) * 10} / {(d['piles'] + d['vip']) * 5}) |")
    print("\n| other spot | price |\n|---|---|")
    for kind, (template, price) in zones.FRIDGES.items():
        print(f"| fridge ({template}) | {price} |")
    for kind in zones.KINDS:
        print(f"| zone {kind[0]} | {kind[3]} |")
    print("| exit | level x 5000 |")
    print("\n| shop button | price |\n|---|---|")
    for op in SHOP_ORDER:
        if op in shop:
            print(f"| {op} | {shop[op]} |")
    print(f"\nShop total {sum(shop.values())}.\n")
    print("## Time to win\n")
    print("| level | zones | machines | fridges | spots cost | exit | full-gym income /min "
          "| minutes to win with staff (seeds) | mean | without staff (seeds) | mean |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    balance = {(staff, s): 0 for staff in (True, False) for s in range(args.seeds)}
    for n in range(1, 11):
        lv = Level(n)
        tot = lv.totals()
        cells = []
        for staff in (True, False):
            times = []
            for seed in range(args.seeds):
                sim = Sim(lv, 1000 * n + seed, balance[staff, seed], staff, skip)
                won = sim.run()
                times.append(won / 60 if won else float("inf"))
                balance[staff, seed] = sim.balance + sum(a for _, a in sim.pending)
            cells.append(f"{' '.join(f'{t:.1f}' for t in times)} | {sum(times) / len(times):.1f}")
        rate = income_rate(lv)
        print(f"| {n} | {lv.max_zones} | {tot['machines']} | {tot['fridges']} | {tot['spent']} | {n * EXIT_PER_LEVEL} "
              f"| {rate:.0f} | {cells[0]} | {cells[1]} |")


if __name__ == "__main__":
    main()
