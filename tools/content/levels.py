"""The levels, each a child of /Levels in the game scene: the Level builder (rooms, walls, items
with their zones, exits, patrols) and the levels in play order, from the tutorial to the hardest.

Every level root sits at the origin; its floor spans x in [-W/2, W/2] and z in [0, D]."""
from .common import THICK, THIN, WALL_H, mesh, obj, r3


class Level:
    def __init__(self, name, kind, width, depth, colours, cloths=False):
        self.name = name
        self.kind = kind
        self.w = width
        self.d = depth
        self.colours = colours
        self.cloths = cloths
        self.children = []
        self.gate = None  # (side, from, to): the gap of a getaway's gate in a wall
        self.counts = {}

    def uid(self, base):
        n = self.counts.get(base, 0) + 1
        self.counts[base] = n
        return "%s%d" % (base, n)

    # --- structure ---------------------------------------------------------------------------
    def wall(self, name, x0, z0, x1, z1, thick, height=WALL_H):
        t = THICK if thick else THIN
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        sx = abs(x1 - x0) if abs(x1 - x0) > 1e-6 else t
        sz = abs(z1 - z0) if abs(z1 - z0) > 1e-6 else t
        self.children.append(obj(name, [cx, height / 2, cz], scale=[sx, height, sz], components=[
            {"type": "BoxCollider"},
            {"type": "MeshRenderer", "mesh": "box", "sharedMaterial": "ThickWall" if thick else "ThinWall"}]))

    def shell(self):
        w, d, h = self.w / 2, self.d, THICK / 2
        self.children.append(obj("Floor", [0, -0.5, d / 2], scale=[self.w + 2 * THICK, 1, d + 2 * THICK], tag="Ground",
                                 components=[{"type": "BoxCollider"},
                                             {"type": "MeshRenderer", "mesh": "box", "sharedMaterial": "Floor"}]))
        side, g0, g1 = self.gate if self.gate else (None, 0, 0)
        for name, x, which in (("WallLeft", -w - h, "left"), ("WallRight", w + h, "right")):
            if side == which:
                self.wall(name + "Near", x, -THICK, x, g0, True)
                self.wall(name + "Far", x, g1, x, d + THICK, True)
                self.lintel(name + "Top", x, g0, x, g1)
                out = x + (h + 0.15) * (-1 if which == "left" else 1)
                self.gate_stop(out, (g0 + g1) / 2, 0.3, g1 - g0)
            else:
                self.wall(name, x, -THICK, x, d + THICK, True)
        # The wall nearest the camera is a low rail, so it does not hide the room.
        self.wall("WallBack", -w, -h, w, -h, True, height=1.2)
        if side == "far":
            self.wall("WallFarL", -w, d + h, g0, d + h, True)
            self.wall("WallFarR", g1, d + h, w, d + h, True)
            self.lintel("WallFarTop", g0, d + h, g1, d + h)
            self.gate_stop((g0 + g1) / 2, d + THICK + 0.15, g1 - g0, 0.3)
        else:
            self.wall("WallFar", -w, d + h, w, d + h, True)

    def lintel(self, name, x0, z0, x1, z1):
        """The strip above a gate: drawn only, too high to block anyone."""
        self.wall(name, x0, z0, x1, z1, True)
        top = self.children[-1]
        top["position"][1] = WALL_H - 0.3
        top["scale"][1] = 0.6
        top["components"] = [{"type": "MeshRenderer", "mesh": "box", "sharedMaterial": "ThickWall"}]

    def gate_stop(self, x, z, sx, sz):
        """Behind an open gate: nobody walks out of the building (the car drives through)."""
        self.children.append(obj("GateStop", [x, WALL_H / 2, z], scale=[sx, WALL_H, sz],
                                 components=[{"type": "BoxCollider"}]))

    def partition(self, x0, z0, x1, z1):
        self.wall(self.uid("Partition"), x0, z0, x1, z1, False)

    # --- things ------------------------------------------------------------------------------
    def add(self, o):
        self.children.append(o)
        return o

    def instance(self, template, name, position, rotation=None, overrides=None, children=None):
        o = {"template": template, "name": name, "position": r3(position)}
        if rotation is not None:
            o["rotation"] = r3(rotation)
        if overrides:
            o["overrides"] = overrides
        if children:
            o["children"] = children
        return self.add(o)

    def player(self, x, z):
        self.instance("player", "Player", [x, 0, z], [0, 0, 0])

    def wall_item(self, side, along, face=None):
        """A painting (or a cloth in cloth levels) on a wall: side is left/right/far or a
        (x, z, facing) tuple for an inner wall face. Every painting and every cloth of the game
        shows a picture of its own (the next of the game's pictures, in the order levels are built)."""
        y = 2.1 if self.cloths else 1.9
        if side == "left":
            pos, rot = [-self.w / 2, y, along], 90
        elif side == "right":
            pos, rot = [self.w / 2, y, along], -90
        elif side == "far":
            pos, rot = [along, y, self.d], 180
        else:
            x, z, rot = side
            pos = [x, y, z]
        name = self.uid("Cloth" if self.cloths else "Painting")
        kind = "Cloth" if self.cloths else "Picture"
        PICTURES_USED[kind] += 1  # see build_levels
        material = "%s%d" % (kind, PICTURES_USED[kind])
        part = "Fabric:MeshRenderer" if self.cloths else "Picture:MeshRenderer"
        self.instance("cloth" if self.cloths else "painting", name, pos, [0, rot, 0],
                      {part: {"sharedMaterial": material}})
        return pos, rot

    def car(self, x, z, turntable, colour, spray, heading=0):
        name = self.uid("Car")
        self.instance("car_turntable" if turntable else "car_standing", name, [x, 0, z], [0, heading, 0], {
            "Stand/Turntable/Car:CarSpray": {"sprayColor": spray},
            "Stand/Turntable/Car:MeshRenderer": {"sharedMaterial": colour}})

    def exhibit(self, kind, x, z, heading=180):
        self.instance("exhibit_" + kind, self.uid(kind.capitalize()), [x, 0, z], [0, heading, 0])

    def post(self, x, z, speed, hit):
        """A guard who stands at its post until the alarm (its one waypoint is where it stands)."""
        self.guard([(x, z)], speed, hit)

    def guard(self, points, speed, hit, waiting=(1.0, 2.5)):
        x, z = points[0]
        wps = []
        for i, (px, pz) in enumerate(points):
            wps.append(obj("WP%d" % i, [px - x, 0, pz - z], components=[
                {"type": "MeshRenderer", "mesh": "sphere", "sharedMaterial": "Waypoint", "castShadows": False}]))
        kids = [obj("Patrol", components=[{"type": "Destination"}], children=wps)]
        self.instance("guard", self.uid("Guard"), [x, 0, z], [0, 0, 0], {
            "Guard": {"hitDistance": hit, "waitingTime": list(waiting)},
            "NavMeshAgent": {"speed": speed}}, kids)

    def visitor(self, stops, colour, waiting=(2.5, 5.0)):
        """stops: (x, z, heading) where the visitor stands and which way it looks."""
        x, z, h = stops[0]
        wps = []
        for i, (px, pz, ph) in enumerate(stops):
            wps.append(obj("WP%d" % i, [px - x, 0, pz - z], [0, ph, 0], components=[
                {"type": "MeshRenderer", "mesh": "sphere", "sharedMaterial": "Waypoint", "castShadows": False}]))
        # The root is not turned: the waypoints are placed in its space.
        self.instance("visitor", self.uid("Visitor"), [x, 0, z], [0, 0, 0], {
            "People": {"waitingTime": list(waiting)},
            "FigureRenderer": visitor_look(colour),
            "NavMeshAgent": {"speed": 1.6}},
            [obj("Stroll", components=[{"type": "Destination"}], children=wps)])

    def lift(self, at, side="far"):
        """The lift against the far wall at x = at, or against the left or right wall at z = at,
        its doors to the room."""
        w = self.w / 2
        if side == "far":
            self.instance("exit_lift", "Exit", [at, 0, self.d - 1.55])
        elif side == "left":
            self.instance("exit_lift", "Exit", [-w + 1.55, 0, at], [0, -90, 0])
        else:
            self.instance("exit_lift", "Exit", [w - 1.55, 0, at], [0, 90, 0])

    def getaway(self, at, side="far"):
        """The getaway car in front of a gate in the far wall (x = at) or a side wall (z = at)."""
        w = self.w / 2
        self.gate = (side, at - 1.7, at + 1.7)
        if side == "far":
            self.instance("exit_car", "Exit", [at, 0, self.d - 4.2])
        elif side == "left":
            self.instance("exit_car", "Exit", [-w + 4.2, 0, at], [0, -90, 0])
        else:
            self.instance("exit_car", "Exit", [w - 4.2, 0, at], [0, 90, 0])

    def decor(self, template, x, z, heading=0):
        self.instance(template, self.uid(template.capitalize()), [x, 0, z], [0, heading, 0])

    def theme(self):
        """What dresses the room for its kind, drawn only (no colliders: it changes nobody's way):
        skirting along the walls everywhere; a gallery's carpet runner and picture rail, a
        showroom's banners, a museum's pilasters and the stone border of its floor."""
        w, d = self.w / 2, self.d
        deco = []
        for name, pos, size in (("SkirtingL", [-w + 0.03, 0.07, d / 2], [0.06, 0.14, d]),
                                ("SkirtingR", [w - 0.03, 0.07, d / 2], [0.06, 0.14, d]),
                                ("SkirtingFar", [0, 0.07, d - 0.03], [self.w, 0.14, 0.06])):
            deco.append(mesh(name, "box", "Skirting", pos, size, cast=False))
        if self.kind == "Painting":
            # The runner stops short of any inner wall across the middle of the room.
            half, pieces = 1.1, [(1.5, d - 3.5)]
            for c in self.children:
                if not c["name"].startswith("Partition"):
                    continue
                (cx, _, cz), (sx, _, sz) = c["position"], c["scale"]
                if abs(cx) - sx / 2 >= half:
                    continue
                z0, z1 = cz - sz / 2 - 0.3, cz + sz / 2 + 0.3
                pieces = [q for a, b in pieces for q in ((a, min(b, z0)), (max(a, z1), b))]
            pieces = [(a, b) for a, b in pieces if b - a > 0.5]
            for i, (a, b) in enumerate(pieces):
                deco.append(mesh("Runner" + ("%d" % i if i else ""), "plane", "Runner", [0, 0.012, (a + b) / 2],
                                 [2.2, 1, b - a], cast=False))
            for name, x in (("RailL", -w + 0.03), ("RailR", w - 0.03)):
                deco.append(mesh(name, "box", "Frame", [x, 2.75, d / 2], [0.05, 0.05, d], cast=False))
        elif self.kind == "Museum":
            for side in (-1, 1):
                for i in range(int(d // 6)):
                    z = 3 + i * 6
                    deco.append(mesh("Pilaster%s%d" % ("L" if side < 0 else "R", i), "box", "ThickWall",
                                     [side * (w - 0.08), WALL_H / 2, z], [0.16, WALL_H, 0.5]))
                deco.append(mesh("Border%s" % ("L" if side < 0 else "R"), "plane", "ThinWall",
                                 [side * (w - 0.45), 0.011, d / 2], [0.9, 1, d], cast=False))
            deco.append(mesh("BorderFar", "plane", "ThinWall", [0, 0.011, d - 0.45], [self.w, 1, 0.9], cast=False))
        elif self.kind == "CarShowroom":
            for side in (-1, 1):
                for i in range(int((d - 6) // 8)):
                    z = 5 + i * 8
                    deco.append(mesh("Banner%s%d" % ("L" if side < 0 else "R", i), "box", "Banner%d" % (1 + (i + (side > 0)) % 3),
                                     [side * (w - 0.03), 1.9, z], [0.04, 1.6, 1.0], cast=False))
        self.children += [obj("Dressing", children=deco)]

    def build(self, first):
        self.theme()
        placed = len(self.children)
        self.shell()
        # The shell goes first so the floor is child 0, then everything else in placement order.
        shell = self.children[placed:]
        rest = self.children[:placed]
        plane, thin, thickc = self.colours
        return obj(self.name, active=None if first else False, components=[
            {"type": "LevelManager", "_LevelType": self.kind, "planeColor": plane, "thinWallColor": thin,
             "thickWallColor": thickc, "isCloths": self.cloths},
            {"type": "NavMeshSurface", "agentRadius": 0.35, "agentHeight": 1.8, "cellSize": 0.25}],
            children=shell + rest)


VISITOR_COLOURS = [[0.45, 0.7, 0.5, 1], [0.85, 0.55, 0.7, 1], [0.95, 0.75, 0.35, 1], [0.5, 0.6, 0.9, 1],
                   [0.7, 0.45, 0.35, 1], [0.35, 0.75, 0.8, 1]]
SPRAY = {"red": [0.95, 0.15, 0.2, 1], "green": [0.2, 0.95, 0.35, 1], "blue": [0.15, 0.45, 1.0, 1],
         "yellow": [1.0, 0.85, 0.1, 1], "pink": [1.0, 0.35, 0.75, 1], "orange": [1.0, 0.5, 0.05, 1],
         "purple": [0.6, 0.25, 1.0, 1], "white": [0.97, 0.97, 0.97, 1]}


# How many of the game's paintings and cloths the levels built so far have hung (each its own
# picture: materials PictureN and ClothN, see scene.py); build_levels starts again from none.
PICTURES_USED = {"Picture": 0, "Cloth": 0}
PICTURES_MAX = {"Picture": 48, "Cloth": 32}


SKIN = [[1.0, 0.86, 0.72, 1], [0.94, 0.74, 0.58, 1], [0.78, 0.56, 0.4, 1], [0.55, 0.38, 0.26, 1], [0.4, 0.27, 0.19, 1]]
HAIR = [[0.12, 0.09, 0.07, 1], [0.35, 0.22, 0.12, 1], [0.85, 0.68, 0.35, 1], [0.6, 0.3, 0.15, 1], [0.75, 0.75, 0.78, 1]]
HAIRDO = ["short", "long", "bun", "curly", "short", "none", "long"]
LEGS = [[0.25, 0.3, 0.5, 1], [0.3, 0.3, 0.34, 1], [0.55, 0.45, 0.35, 1], [0.15, 0.15, 0.18, 1], [0.45, 0.2, 0.25, 1]]
BAGS = [("none", None), ("handbag", [0.55, 0.25, 0.2, 1]), ("none", None), ("backpack", [0.25, 0.45, 0.35, 1]),
        ("none", None), ("handbag", [0.2, 0.2, 0.25, 1])]
VISITORS_MADE = [0]


def visitor_look(shirt):
    """The n-th visitor of the game: its shirt colour from the level, the rest of its looks
    (skin, hair, trousers, glasses, a bag, its height and build) from a fixed rotation, so the
    visitors of a level all look different."""
    n = VISITORS_MADE[0]
    VISITORS_MADE[0] += 1
    bag, bag_colour = BAGS[(n * 5) % len(BAGS)]
    look = {"bodyColor": shirt, "headColor": SKIN[(n * 3 + 1) % len(SKIN)], "hair": HAIRDO[n % len(HAIRDO)],
            "hairColor": HAIR[(n * 2 + n // 5) % len(HAIR)], "legColor": LEGS[(n * 3) % len(LEGS)],
            "glasses": n % 4 == 2, "bag": bag, "height": [1.7, 1.62, 1.78, 1.66, 1.85, 1.58][n % 6],
            "build": [1.0, 0.92, 1.1, 0.95, 1.15][n % 5]}
    if bag_colour:
        look["bagColor"] = bag_colour
    return look


def colours(plane, thin, thick):
    return ([*plane, 1], [*thin, 1], [*thick, 1])


# Each level's guards: (speed m/s, hit distance m). The player walks at 4 and runs at 7; the
# rates the human bot wins them at (tools/difficulty.py) fall from level to level.
def level_tutorial():
    # The one guard keeps to the entrance, well away from the pictures and the way to the lift:
    # after the exit's reveal a new player has the whole room to run.
    L = Level("First Heist", "Painting", 14, 26, colours((0.95, 0.9, 0.84), (0.86, 0.9, 0.97), (0.8, 0.85, 0.95)))
    L.player(0, 2.5)
    L.wall_item("left", 9)
    L.wall_item("right", 15)
    L.guard([(5.2, 3.0), (5.2, 6.0)], speed=3.0, hit=1.0, waiting=(2.0, 3.5))
    L.visitor([(-4.6, 9, -90), (4.6, 15, 90)], VISITOR_COLOURS[0])
    L.decor("bench", 0, 12, 90)
    L.decor("plant", -5.8, 24.8)
    L.decor("plant", 5.8, 24.8)
    L.lift(0)
    return L


def level_gallery_small():
    L = Level("Quiet Gallery", "Painting", 16, 30, colours((0.9, 0.93, 0.86), (0.95, 0.88, 0.9), (0.9, 0.82, 0.86)))
    L.player(0, 2.5)
    L.wall_item("left", 10)
    L.wall_item("right", 17)
    L.wall_item("far", -4.5)
    L.guard([(-3, 14), (3, 14), (3, 20), (-3, 20)], speed=3.3, hit=1.0)
    L.visitor([(-5.6, 10, -90), (5.6, 17, 90), (-4.5, 27.6, 0)], VISITOR_COLOURS[1])
    L.visitor([(5.6, 17, 90), (-5.6, 10, -90)], VISITOR_COLOURS[2])
    L.decor("bench", 0, 8, 0)
    L.lift(4.2)
    return L


def level_showroom_small():
    L = Level("Corner Dealer", "CarShowroom", 20, 30, colours((0.82, 0.84, 0.88), (0.95, 0.95, 0.97), (0.35, 0.38, 0.45)))
    L.player(0, 2.5)
    L.car(-4.8, 10.5, True, "CarRed", SPRAY["green"])
    L.car(4.8, 17.5, False, "CarBlue", SPRAY["yellow"], heading=90)
    L.guard([(7.5, 6), (7.5, 11), (2, 11)], speed=3.4, hit=1.0)
    L.visitor([(-1.5, 10.5, -90), (1.5, 17.5, 90)], VISITOR_COLOURS[3])
    L.decor("plant", -9, 2)
    L.decor("plant", 9, 2)
    L.getaway(-5)
    return L


def level_museum_small():
    L = Level("Bone Room", "Museum", 20, 32, colours((0.92, 0.88, 0.8), (0.9, 0.86, 0.78), (0.7, 0.62, 0.5)))
    L.player(0, 2.5)
    L.exhibit("statue", -5, 13)
    L.exhibit("skeleton", 5, 19)
    L.guard([(-7, 20), (-2, 24), (-7, 27)], speed=3.6, hit=1.05)
    L.guard([(7, 6), (7, 11), (2, 8)], speed=3.6, hit=1.05)
    L.visitor([(-2.8, 10.6, -90), (2.8, 15.5, 90)], VISITOR_COLOURS[4])
    L.visitor([(7.2, 15.5, -90), (-7.2, 10.6, 90)], VISITOR_COLOURS[5])
    L.decor("bench", 0, 6, 0)
    L.lift(0)
    return L


def level_side_door():
    # The lift opens in the right wall halfway up the room, beside the first picture one sees.
    L = Level("Side Door", "Painting", 18, 30, colours((0.9, 0.88, 0.93), (0.94, 0.92, 0.86), (0.55, 0.62, 0.72)))
    L.player(0, 2.5)
    L.wall_item("left", 8)
    L.wall_item("left", 20)
    L.wall_item("far", -3)
    L.wall_item("right", 24)
    L.guard([(-4, 13), (4, 13)], speed=3.8, hit=1.05)
    L.post(4, 26.5, speed=3.8, hit=1.05)
    L.visitor([(-6.6, 8, -90), (-6.6, 20, -90)], VISITOR_COLOURS[2])
    L.visitor([(6.6, 24, 90), (-3, 27.6, 0)], VISITOR_COLOURS[5])
    L.decor("bench", 0, 6, 0)
    L.lift(12, "right")
    return L


def level_cloth_small():
    L = Level("Tapestry Hall", "Painting", 18, 34, colours((0.93, 0.86, 0.8), (0.98, 0.9, 0.8), (0.75, 0.55, 0.45)),
              cloths=True)
    L.player(0, 2.5)
    # A screen across the hall with a way round at both ends.
    L.partition(-5.6, 18, 5.6, 18)
    L.wall_item("left", 9)
    L.wall_item("right", 13)
    L.wall_item("left", 24)
    L.wall_item("right", 28)
    L.guard([(-5, 14), (5, 14)], speed=3.9, hit=1.05)
    L.guard([(5, 23), (-5, 23), (-5, 27)], speed=3.9, hit=1.05)
    L.visitor([(-6.6, 9, -90), (6.6, 13, 90)], VISITOR_COLOURS[0])
    L.visitor([(-6.6, 24, -90), (6.6, 28, 90)], VISITOR_COLOURS[2])
    L.visitor([(6.6, 13, 90), (-6.6, 24, -90)], VISITOR_COLOURS[3])
    L.getaway(4)
    return L


def level_showroom_mid():
    L = Level("Spin Cycle", "CarShowroom", 22, 34, colours((0.8, 0.86, 0.9), (0.9, 0.95, 1.0), (0.25, 0.3, 0.4)))
    L.player(0, 2.5)
    L.car(-6, 10, True, "CarYellow", SPRAY["purple"])
    L.car(6, 15.5, True, "CarWhite", SPRAY["red"])
    L.car(-5.5, 23, False, "CarGreen", SPRAY["pink"], heading=90)
    L.guard([(8.5, 6), (8.5, 10), (2.5, 10)], speed=4.0, hit=1.1)
    L.guard([(2, 21), (8, 21), (8, 26)], speed=4.0, hit=1.1)
    L.visitor([(-1.6, 10, -90), (1.6, 15.5, 90)], VISITOR_COLOURS[1])
    L.visitor([(-1.2, 23, -90), (1.6, 15.5, 90)], VISITOR_COLOURS[4])
    L.decor("plant", -10, 31)
    L.lift(5.5)
    return L


def level_statue_garden():
    # Two guards stand at their posts at opposite corners; the getaway waits behind a gate in
    # the left wall.
    L = Level("Statue Garden", "Museum", 22, 34, colours((0.86, 0.9, 0.84), (0.9, 0.93, 0.86), (0.45, 0.55, 0.45)))
    L.player(0, 2.5)
    L.exhibit("statue", -5.5, 11)
    L.exhibit("skeleton", 5, 17)
    L.exhibit("vase", -3, 29)
    L.post(7.5, 7, speed=4.2, hit=1.1)
    L.post(-8, 31, speed=4.2, hit=1.1)
    L.guard([(1.5, 22), (1.5, 29), (7, 29)], speed=4.2, hit=1.1)
    L.visitor([(-3.3, 8.6, -90), (2.8, 13.5, 90)], VISITOR_COLOURS[0])
    L.visitor([(-0.8, 26.6, -90), (7.2, 13.5, -90)], VISITOR_COLOURS[3])
    L.decor("plant", 10, 2)
    L.decor("bench", 4, 6, 0)
    L.getaway(20, "left")
    return L


def level_museum_mid():
    L = Level("Fossil Wing", "Museum", 22, 36, colours((0.88, 0.9, 0.84), (0.85, 0.9, 0.82), (0.55, 0.6, 0.5)))
    L.player(0, 2.5)
    L.exhibit("skeleton", -5.5, 14)
    L.exhibit("vase", 5.5, 20)
    L.guard([(-8, 22), (-3, 22), (-3, 27)], speed=4.3, hit=1.1)
    L.guard([(8, 7), (8, 12), (3, 12)], speed=4.3, hit=1.1)
    L.guard([(-2, 31), (4, 31)], speed=4.3, hit=1.1)
    L.visitor([(-2.6, 10.75, -90), (2.6, 17.7, 90)], VISITOR_COLOURS[0])
    L.visitor([(-8.4, 10.75, 90), (8.2, 17.7, -90)], VISITOR_COLOURS[3])
    L.visitor([(2.6, 17.7, 90), (-2.6, 10.75, -90)], VISITOR_COLOURS[5])
    L.decor("bench", 0, 6, 0)
    L.getaway(-6)
    return L


def level_corridor():
    # A long narrow gallery cut by three screens, each open at the other end: the way up the
    # room and back is a slalom, with a guard on the second stretch and one at the end.
    L = Level("The Slalom", "Painting", 14, 44, colours((0.93, 0.9, 0.82), (0.96, 0.9, 0.84), (0.6, 0.42, 0.36)))
    L.player(0, 2.5)
    L.partition(-7, 11, 2, 11)
    L.partition(-2, 22, 7, 22)
    L.partition(-7, 33, 2, 33)
    L.wall_item("left", 6)
    L.wall_item((-3, 11 + THIN / 2, 0), 0)
    L.wall_item("right", 16)
    L.wall_item("left", 27)
    L.wall_item("right", 38)
    L.guard([(-4, 16.5), (3, 16.5)], speed=4.2, hit=1.15)
    L.post(-4, 38.5, speed=4.2, hit=1.15)
    L.visitor([(-5.6, 6, -90), (5.6, 16, 90)], VISITOR_COLOURS[4])
    L.visitor([(-5.6, 27, -90), (5.6, 38, 90)], VISITOR_COLOURS[1])
    L.lift(0)
    return L


def level_gallery_mid():
    L = Level("Two Rooms", "Painting", 22, 38, colours((0.9, 0.9, 0.93), (0.97, 0.92, 0.85), (0.6, 0.5, 0.65)))
    L.player(0, 2.5)
    L.partition(-7.4, 19, 7.4, 19)
    L.wall_item("left", 8)
    L.wall_item("right", 12)
    L.wall_item("left", 26)
    L.wall_item("right", 30)
    L.wall_item("far", -5)
    L.guard([(-3, 16.5), (3, 16.5)], speed=4.5, hit=1.15)
    L.guard([(7, 24), (7, 33), (2, 33)], speed=4.5, hit=1.15)
    L.guard([(-7, 33), (-7, 24)], speed=4.5, hit=1.15)
    L.visitor([(-9.6, 8, -90), (9.6, 12, 90)], VISITOR_COLOURS[1])
    L.visitor([(-9.6, 26, -90), (9.6, 30, 90)], VISITOR_COLOURS[2])
    L.visitor([(-5, 35.6, 0), (-9.6, 26, -90)], VISITOR_COLOURS[4])
    L.visitor([(9.6, 12, 90), (-9.6, 8, -90)], VISITOR_COLOURS[5])
    L.lift(5)
    return L


def level_valet_parking():
    # Cars parked in two rows down the hall; the getaway leaves by a gate in the right wall
    # between them.
    L = Level("Valet Parking", "CarShowroom", 26, 36, colours((0.78, 0.8, 0.84), (0.93, 0.94, 0.96), (0.22, 0.25, 0.3)))
    L.player(0, 2.5)
    L.car(-7, 9, False, "CarBlack", SPRAY["yellow"], heading=90)
    L.car(7, 9, False, "CarWhite", SPRAY["pink"], heading=90)
    L.car(-7, 21, True, "CarRed", SPRAY["blue"])
    L.car(7, 29, False, "CarGreen", SPRAY["orange"], heading=90)
    L.guard([(0, 14), (0, 25)], speed=4.6, hit=1.15)
    L.guard([(4, 33), (-5, 33)], speed=4.6, hit=1.15)
    L.post(-11, 30, speed=4.6, hit=1.15)
    L.visitor([(-2.4, 9, -90), (2.4, 9, 90)], VISITOR_COLOURS[3])
    L.visitor([(-2.4, 21, -90), (2.4, 29, 90)], VISITOR_COLOURS[0])
    L.decor("plant", -12, 2)
    L.getaway(18, "right")
    return L


def level_showroom_big():
    L = Level("Dealer Row", "CarShowroom", 28, 38, colours((0.86, 0.86, 0.86), (0.95, 0.93, 0.9), (0.3, 0.3, 0.32)))
    L.player(0, 2.5)
    L.car(-6.8, 10, True, "CarOrange", SPRAY["blue"])
    L.car(6.8, 10, False, "CarPurple", SPRAY["yellow"], heading=90)
    L.car(-6.8, 22, False, "CarBlack", SPRAY["white"], heading=90)
    L.car(6.8, 22, True, "CarRed", SPRAY["green"])
    L.guard([(0, 30), (0, 35)], speed=4.7, hit=1.15)
    L.guard([(11.5, 31), (4, 31)], speed=4.7, hit=1.15)
    L.guard([(-11.5, 31), (-4, 31)], speed=4.7, hit=1.15)
    L.visitor([(-2.6, 10, -90), (2.6, 10, 90)], VISITOR_COLOURS[0])
    L.visitor([(-2.6, 22, -90), (2.6, 22, 90)], VISITOR_COLOURS[3])
    L.decor("plant", -13, 2)
    L.decor("plant", 13, 2)
    L.getaway(6)
    return L


def level_back_exit():
    # The lift is by the entrance, in the left wall; the exhibits stand at the far end, past the
    # guards' beat: the run is back the way one came.
    L = Level("Back Exit", "Museum", 22, 40, colours((0.9, 0.86, 0.84), (0.93, 0.88, 0.84), (0.5, 0.36, 0.34)))
    L.player(0, 2.5)
    L.exhibit("skeleton", -4, 24)
    L.exhibit("statue", 5.5, 30)
    L.exhibit("skeleton", 1, 37)
    L.guard([(-6, 14), (6, 14)], speed=4.8, hit=1.2)
    L.guard([(6, 20), (6, 25), (0, 20)], speed=4.8, hit=1.2)
    L.post(-7.5, 32, speed=4.8, hit=1.2)
    L.visitor([(-1.8, 20.5, 90), (3.3, 27.6, -90)], VISITOR_COLOURS[2])
    L.visitor([(-1.2, 33.7, 90), (-6.2, 20.5, -90)], VISITOR_COLOURS[5])
    L.decor("bench", 4, 8, 0)
    L.lift(6, "left")
    return L


def level_museum_big():
    L = Level("Grand Collapse", "Museum", 24, 40, colours((0.9, 0.87, 0.82), (0.92, 0.88, 0.8), (0.5, 0.42, 0.35)))
    L.player(0, 2.5)
    L.exhibit("statue", -6, 12)
    L.exhibit("skeleton", 6, 17)
    L.exhibit("vase", -4, 27)
    L.guard([(9, 6), (9, 11), (3, 9)], speed=5.2, hit=1.25)
    L.guard([(-10, 18), (-3, 18)], speed=5.2, hit=1.25)
    L.guard([(3, 24), (9, 24), (9, 30)], speed=5.2, hit=1.25)
    L.guard([(-8, 34), (-2, 34)], speed=5.2, hit=1.25)
    L.visitor([(-3.4, 9.7, -90), (3.4, 13.75, 90)], VISITOR_COLOURS[1])
    L.visitor([(9.3, 13.75, -90), (-1.4, 24.7, 90)], VISITOR_COLOURS[2])
    L.visitor([(-6.6, 24.7, 90), (-8.6, 9.7, 90)], VISITOR_COLOURS[4])
    L.visitor([(3.4, 13.75, 90), (-3.4, 9.7, -90)], VISITOR_COLOURS[5])
    L.decor("bench", 0, 5, 0)
    L.lift(6)
    return L


def level_night_shift():
    # Lights low, and a guard at every picture but one: the first splash decides the run.
    L = Level("Night Shift", "Painting", 22, 36, colours((0.42, 0.44, 0.52), (0.5, 0.52, 0.62), (0.22, 0.24, 0.32)))
    L.player(0, 2.5)
    L.wall_item("left", 8)
    L.wall_item("right", 12)
    L.wall_item("left", 22)
    L.wall_item("right", 26)
    L.wall_item("far", 3)
    L.post(5.5, 15, speed=5.0, hit=1.2)
    L.post(-5.5, 25, speed=5.0, hit=1.2)
    L.post(5.5, 29, speed=5.0, hit=1.2)
    L.guard([(-2, 31), (-2, 20), (2, 20)], speed=5.0, hit=1.2)
    L.visitor([(-9.6, 8, -90), (9.6, 12, 90)], VISITOR_COLOURS[3])
    L.visitor([(3, 33.6, 0), (-9.6, 22, -90)], VISITOR_COLOURS[1])
    L.lift(-7)
    return L


def level_turntable_plaza():
    # Four turntables round a square where two guards walk their beat; two more watch the
    # getaway.
    L = Level("Turntable Plaza", "CarShowroom", 28, 36, colours((0.84, 0.82, 0.86), (0.96, 0.94, 0.97), (0.32, 0.26, 0.38)))
    L.player(0, 2.5)
    L.car(-7, 11, True, "CarBlue", SPRAY["orange"])
    L.car(7, 11, True, "CarYellow", SPRAY["purple"])
    L.car(-7, 23, True, "CarPurple", SPRAY["green"])
    L.car(7, 23, True, "CarOrange", SPRAY["blue"])
    L.guard([(0, 8), (0, 26)], speed=4.9, hit=1.25)
    L.guard([(-3, 17), (3, 17)], speed=4.9, hit=1.25)
    L.post(11, 30, speed=4.9, hit=1.25)
    L.post(-11, 30, speed=4.9, hit=1.25)
    L.visitor([(-2.6, 11, -90), (2.6, 23, 90)], VISITOR_COLOURS[2])
    L.visitor([(2.6, 11, 90), (-2.6, 23, -90)], VISITOR_COLOURS[4])
    L.decor("plant", -13, 2)
    L.decor("plant", 13, 2)
    L.getaway(0)
    return L


def level_cloth_big():
    L = Level("Silk Road", "Painting", 24, 40, colours((0.94, 0.88, 0.86), (1.0, 0.93, 0.88), (0.65, 0.35, 0.35)),
              cloths=True)
    L.player(0, 2.5)
    L.partition(-8.4, 20, -1.6, 20)
    L.partition(1.6, 20, 8.4, 20)
    L.wall_item("left", 8)
    L.wall_item("right", 12)
    L.wall_item("left", 26)
    L.wall_item("right", 30)
    L.wall_item("far", -6)
    L.guard([(-4, 16), (4, 16)], speed=4.6, hit=1.25)
    L.guard([(0, 7), (0, 11)], speed=4.6, hit=1.25)
    L.guard([(-4, 28), (4, 28)], speed=4.6, hit=1.25)
    L.guard([(3, 35), (-3, 35)], speed=4.6, hit=1.25)
    L.visitor([(-10.6, 8, -90), (10.6, 12, 90)], VISITOR_COLOURS[0])
    L.visitor([(-10.6, 26, -90), (10.6, 30, 90)], VISITOR_COLOURS[3])
    L.visitor([(-6, 37.6, 0), (10.6, 30, 90)], VISITOR_COLOURS[5])
    L.visitor([(10.6, 12, 90), (-10.6, 8, -90)], VISITOR_COLOURS[2])
    L.getaway(6)
    return L


def level_crowded_hall():
    # A full house: visitors crowd the aisles between the exhibits, and the guards have to get
    # round them as much as the player does.
    L = Level("Crowded Hall", "Museum", 24, 38, colours((0.92, 0.9, 0.86), (0.95, 0.92, 0.88), (0.42, 0.45, 0.55)))
    L.player(0, 2.5)
    L.exhibit("skeleton", -6, 13)
    L.exhibit("vase", 6, 19)
    L.exhibit("skeleton", -2, 29)
    L.guard([(8, 7), (8, 13)], speed=4.9, hit=1.25)
    L.guard([(-9, 20), (-3, 20)], speed=4.9, hit=1.25)
    L.guard([(3, 24), (9, 24)], speed=4.9, hit=1.25)
    L.post(-8, 33, speed=4.9, hit=1.25)
    stops = [(-3.8, 9.75, -90), (3.8, 16.7, 90), (0.2, 25.75, -90), (-8.2, 9.75, 90), (8.2, 16.7, -90), (-4.2, 25.75, 90)]
    for n in range(7):
        L.visitor([stops[(n + k) % len(stops)] for k in range(3)], VISITOR_COLOURS[n % len(VISITOR_COLOURS)],
                  waiting=(1.5, 3.5))
    L.getaway(31, "right")
    return L


def level_showroom_maze():
    # Screens split the floor into three bays, the first two joined in the middle, the last two
    # at both ends, where a guard waits behind the screen; the lift is at the back on the left.
    L = Level("Showroom Maze", "CarShowroom", 30, 44, colours((0.8, 0.84, 0.8), (0.94, 0.97, 0.94), (0.26, 0.36, 0.3)))
    L.player(0, 2.5)
    L.partition(-15, 12, -4, 12)
    L.partition(4, 12, 15, 12)
    L.partition(-6, 29, 6, 29)
    L.car(-8.5, 6.5, True, "CarGreen", SPRAY["pink"])
    L.car(8.5, 6.5, False, "CarBlue", SPRAY["yellow"], heading=90)
    L.car(8, 20.5, True, "CarWhite", SPRAY["red"])
    L.car(-8, 20.5, False, "CarRed", SPRAY["white"], heading=90)
    L.car(2, 37, False, "CarYellow", SPRAY["purple"], heading=90)
    L.guard([(-3, 19), (3, 22)], speed=5.6, hit=1.3)
    L.post(0, 33, speed=5.6, hit=1.3)
    L.guard([(-9, 42.5), (5, 42.5)], speed=5.6, hit=1.3)
    L.post(12.5, 2, speed=5.6, hit=1.3)
    L.visitor([(-3.9, 6.5, -90), (3.9, 6.5, 90)], VISITOR_COLOURS[5])
    L.visitor([(3.4, 20.5, 90), (-3.4, 20.5, -90)], VISITOR_COLOURS[1])
    L.lift(38, "left")
    return L

def level_finale():
    L = Level("The Big One", "Museum", 26, 44, colours((0.86, 0.88, 0.92), (0.9, 0.92, 0.98), (0.35, 0.4, 0.55)))
    L.player(0, 2.5)
    L.exhibit("skeleton", -7, 12)
    L.exhibit("vase", 7, 14)
    L.exhibit("skeleton", 0, 25)
    # Five guards, from the eager young one to the old hand.
    L.guard([(-4, 19), (4, 19)], speed=5.6, hit=1.5)
    L.guard([(-10, 31), (-4, 31)], speed=5.4, hit=1.5)
    L.guard([(10, 31), (4, 31)], speed=5.4, hit=1.5)
    L.guard([(-3, 38), (3, 38)], speed=5.2, hit=1.5)
    L.guard([(-11, 24), (-11, 19)], speed=5.0, hit=1.5)
    L.visitor([(-4.4, 8.75, -90), (4.6, 11.7, 90)], VISITOR_COLOURS[0])
    L.visitor([(9.4, 11.7, -90), (2.8, 21.75, 90)], VISITOR_COLOURS[1])
    L.visitor([(-2.8, 21.75, -90), (-9.6, 8.75, 90)], VISITOR_COLOURS[4])
    L.visitor([(2.8, 21.75, 90), (-4.4, 8.75, -90)], VISITOR_COLOURS[3])
    L.decor("bench", -3, 5, 0)
    L.decor("bench", 3, 32, 0)
    L.lift(-6)
    return L


def level_gauntlet():
    # Six pictures down a long hall and a guard on every stretch of it.
    L = Level("The Gauntlet", "Painting", 20, 48, colours((0.9, 0.86, 0.8), (0.97, 0.9, 0.82), (0.45, 0.3, 0.25)))
    L.player(0, 2.5)
    for n, (side, z) in enumerate((("left", 8), ("right", 14), ("left", 20), ("right", 26), ("left", 32), ("right", 38))):
        L.wall_item(side, z)
    L.guard([(-4, 11), (4, 11)], speed=5.7, hit=1.3)
    L.guard([(4, 18), (-4, 18)], speed=5.7, hit=1.3)
    L.guard([(-4, 25), (4, 25)], speed=5.7, hit=1.3)
    L.guard([(4, 32), (-4, 32)], speed=5.7, hit=1.3)
    L.post(-3, 42, speed=5.7, hit=1.3)
    L.visitor([(-7.6, 8, -90), (7.6, 14, 90), (-7.6, 20, -90)], VISITOR_COLOURS[2])
    L.visitor([(7.6, 26, 90), (-7.6, 32, -90), (7.6, 38, 90)], VISITOR_COLOURS[0])
    L.lift(6)
    return L


def level_motor_show():
    # Five cars, three of them turning, and five guards; the getaway waits at the back.
    L = Level("Motor Show", "CarShowroom", 30, 42, colours((0.86, 0.84, 0.8), (0.97, 0.95, 0.92), (0.4, 0.3, 0.22)))
    L.player(0, 2.5)
    L.car(-9, 9, True, "CarRed", SPRAY["yellow"])
    L.car(9, 9, False, "CarBlack", SPRAY["green"], heading=90)
    L.car(0, 18, True, "CarWhite", SPRAY["blue"])
    L.car(-9, 26, False, "CarPurple", SPRAY["orange"], heading=90)
    L.car(9, 27, True, "CarYellow", SPRAY["red"])
    L.guard([(-4, 13), (4, 13)], speed=5.0, hit=1.25)
    L.guard([(12, 15), (12, 21), (5, 21)], speed=5.0, hit=1.25)
    L.guard([(-5, 22), (3, 24)], speed=5.0, hit=1.25)
    L.guard([(4, 31), (10, 34)], speed=5.0, hit=1.25)
    L.post(12, 36, speed=5.0, hit=1.25)
    L.visitor([(-4.6, 9, -90), (4.6, 9, 90), (-3.8, 18, 90)], VISITOR_COLOURS[1])
    L.visitor([(3.8, 18, -90), (-4.6, 26, -90), (4.6, 27, 90)], VISITOR_COLOURS[5])
    L.getaway(-6)
    return L


def level_final_vault():
    # Seven fast guards, three exhibits, and the lift in the right wall beside the skeleton.
    L = Level("The Vault", "Museum", 26, 46, colours((0.82, 0.8, 0.86), (0.9, 0.88, 0.95), (0.25, 0.2, 0.32)))
    L.player(0, 2.5)
    L.exhibit("statue", -7, 14)
    L.exhibit("skeleton", 7, 22)
    L.exhibit("skeleton", -3, 33)
    L.guard([(-3, 10), (5, 10)], speed=6.5, hit=1.5)
    L.guard([(-10, 20), (-3, 20)], speed=6.5, hit=1.5)
    L.guard([(-8, 27), (-2, 27)], speed=6.5, hit=1.5)
    L.guard([(-9, 38), (-2, 38)], speed=6.5, hit=1.5)
    L.post(8, 42, speed=6.5, hit=1.5)
    L.post(-11, 28, speed=6.5, hit=1.5)
    L.guard([(3, 34), (9, 34)], speed=6.5, hit=1.5)
    L.visitor([(-4.8, 11.6, -90), (4.8, 18.75, 90)], VISITOR_COLOURS[3])
    L.visitor([(-0.8, 29.75, -90), (9.2, 18.75, -90)], VISITOR_COLOURS[0])
    L.visitor([(-4.8, 11.6, 90), (-5.2, 29.75, 90)], VISITOR_COLOURS[4])
    L.decor("bench", 0, 6, 0)
    L.lift(27, "right")
    return L


# The levels in play order: the types taking turns, each harder than the ones before it.
LEVELS = [level_tutorial, level_gallery_small, level_showroom_small, level_museum_small, level_side_door,
          level_valet_parking, level_museum_mid, level_cloth_small, level_showroom_mid, level_statue_garden,
          level_night_shift, level_showroom_big, level_back_exit, level_motor_show, level_final_vault,
          level_corridor, level_finale, level_gauntlet, level_museum_big, level_showroom_maze,
          level_crowded_hall, level_gallery_mid, level_cloth_big, level_turntable_plaza]


def build_levels():
    """Every level root, numbered in play order ("Level 3 - Corner Dealer"); the first is shown.
    Every painting and cloth hangs a picture of its own, and every visitor looks different."""
    for k in PICTURES_USED:
        PICTURES_USED[k] = 0
    VISITORS_MADE[0] = 0
    out = []
    for i, f in enumerate(LEVELS):
        L = f()
        L.name = "Level %d - %s" % (i + 1, L.name)
        out.append(L.build(i == 0))
    for k, n in PICTURES_USED.items():
        if n > PICTURES_MAX[k]:
            raise SystemExit("the levels hang %d %ss; scene.py makes materials for %d" % (n, k.lower(), PICTURES_MAX[k]))
    return out
