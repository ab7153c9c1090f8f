"""The levels, each a child of /Levels in the game scene: the Level builder (rooms, walls, items
with their zones, exits, patrols) and the twelve levels in play order.

Every level root sits at the origin; its floor spans x in [-W/2, W/2] and z in [0, D]."""
from .common import THICK, THIN, WALL_H, obj, r3


class Level:
    def __init__(self, name, kind, width, depth, colours, cloths=False):
        self.name = name
        self.kind = kind
        self.w = width
        self.d = depth
        self.colours = colours
        self.cloths = cloths
        self.children = []
        self.gate_gap = None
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
        self.wall("WallLeft", -w - h, -THICK, -w - h, d + THICK, True)
        self.wall("WallRight", w + h, -THICK, w + h, d + THICK, True)
        # The wall nearest the camera is a low rail, so it does not hide the room.
        self.wall("WallBack", -w, -h, w, -h, True, height=1.2)
        if self.gate_gap:
            g0, g1 = self.gate_gap
            self.wall("WallFarL", -w, d + h, g0, d + h, True)
            self.wall("WallFarR", g1, d + h, w, d + h, True)
            self.wall("WallFarTop", g0, d + h, g1, d + h, True)
            # The lintel above the gate: a thin strip, too high to block anyone.
            self.children[-1]["position"][1] = WALL_H - 0.3
            self.children[-1]["scale"][1] = 0.6
            self.children[-1]["components"][0] = {"type": "MeshRenderer", "mesh": "box", "sharedMaterial": "ThickWall"}
            self.children[-1]["components"] = self.children[-1]["components"][:1]
            # Behind the open gate: nobody walks out of the building (the car drives through).
            self.children.append(obj("GateStop", [(g0 + g1) / 2, WALL_H / 2, d + THICK + 0.15],
                                     scale=[g1 - g0, WALL_H, 0.3], components=[{"type": "BoxCollider"}]))
        else:
            self.wall("WallFar", -w, d + h, w, d + h, True)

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

    def wall_item(self, side, along, picture, face=None):
        """A painting (or a cloth in cloth levels) on a wall: side is left/right/far or a
        (x, z, facing) tuple for an inner wall face."""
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
        material = ("Cloth%d" if self.cloths else "Picture%d") % picture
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

    def guard(self, points, speed, hit, waiting=(1.0, 2.5)):
        x, z = points[0]
        wps = []
        for i, (px, pz) in enumerate(points):
            wps.append(obj("WP%d" % i, [px - x, 0, pz - z], components=[
                {"type": "MeshRenderer", "mesh": "sphere", "sharedMaterial": "Waypoint", "castShadows": False}]))
        kids = [obj("Patrol", components=[{"type": "Destination"}], children=wps)] if len(points) > 1 else None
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
            "FigureRenderer": {"bodyColor": colour},
            "NavMeshAgent": {"speed": 1.6}},
            [obj("Stroll", components=[{"type": "Destination"}], children=wps)])

    def lift(self, x):
        self.instance("exit_lift", "Exit", [x, 0, self.d - 1.55])

    def getaway(self, x):
        self.gate_gap = (x - 1.7, x + 1.7)
        self.instance("exit_car", "Exit", [x, 0, self.d - 4.2])

    def decor(self, template, x, z, heading=0):
        self.instance(template, self.uid(template.capitalize()), [x, 0, z], [0, heading, 0])

    def build(self, first):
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


def colours(plane, thin, thick):
    return ([*plane, 1], [*thin, 1], [*thick, 1])


def level_tutorial():
    L = Level("Level 1 - First Heist", "Painting", 14, 26, colours((0.95, 0.9, 0.84), (0.86, 0.9, 0.97), (0.8, 0.85, 0.95)))
    L.player(0, 2.5)
    L.wall_item("left", 9, 1)
    L.wall_item("right", 15, 2)
    L.guard([(4.5, 4.5), (4.5, 11.0), (2.0, 11.0)], speed=3.0, hit=1.0, waiting=(1.5, 3.0))
    L.visitor([(-4.6, 9, -90), (4.6, 15, 90)], VISITOR_COLOURS[0])
    L.decor("bench", 0, 12, 90)
    L.decor("plant", -5.8, 24.8)
    L.decor("plant", 5.8, 24.8)
    L.lift(0)
    return L


def level_gallery_small():
    L = Level("Level 2 - Quiet Gallery", "Painting", 16, 30, colours((0.9, 0.93, 0.86), (0.95, 0.88, 0.9), (0.9, 0.82, 0.86)))
    L.player(0, 2.5)
    L.wall_item("left", 10, 3)
    L.wall_item("right", 17, 4)
    L.wall_item("far", -4.5, 5)
    L.guard([(-3, 14), (3, 14), (3, 20), (-3, 20)], speed=3.3, hit=1.0)
    L.visitor([(-5.6, 10, -90), (5.6, 17, 90), (-4.5, 27.6, 0)], VISITOR_COLOURS[1])
    L.visitor([(5.6, 17, 90), (-5.6, 10, -90)], VISITOR_COLOURS[2])
    L.decor("bench", 0, 8, 0)
    L.lift(4.2)
    return L


def level_showroom_small():
    L = Level("Level 3 - Corner Dealer", "CarShowroom", 20, 30, colours((0.82, 0.84, 0.88), (0.95, 0.95, 0.97), (0.35, 0.38, 0.45)))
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
    L = Level("Level 4 - Bone Room", "Museum", 20, 32, colours((0.92, 0.88, 0.8), (0.9, 0.86, 0.78), (0.7, 0.62, 0.5)))
    L.player(0, 2.5)
    L.exhibit("tower", -5, 13)
    L.exhibit("skeleton", 5, 19)
    L.guard([(-7, 20), (-2, 24), (-7, 27)], speed=3.6, hit=1.05)
    L.guard([(7, 6), (7, 11), (2, 8)], speed=3.6, hit=1.05)
    L.visitor([(-2.8, 10.6, -90), (2.8, 15.5, 90)], VISITOR_COLOURS[4])
    L.visitor([(7.2, 15.5, -90), (-7.2, 10.6, 90)], VISITOR_COLOURS[5])
    L.decor("bench", 0, 6, 0)
    L.lift(0)
    return L


def level_cloth_small():
    L = Level("Level 5 - Tapestry Hall", "Painting", 18, 34, colours((0.93, 0.86, 0.8), (0.98, 0.9, 0.8), (0.75, 0.55, 0.45)),
              cloths=True)
    L.player(0, 2.5)
    # A screen across the hall with a way round at both ends.
    L.partition(-5.6, 18, 5.6, 18)
    L.wall_item("left", 9, 1)
    L.wall_item("right", 13, 2)
    L.wall_item("left", 24, 3)
    L.wall_item("right", 28, 4)
    L.guard([(-5, 14), (5, 14)], speed=3.8, hit=1.05)
    L.guard([(5, 23), (-5, 23), (-5, 27)], speed=3.8, hit=1.05)
    L.visitor([(-6.6, 9, -90), (6.6, 13, 90)], VISITOR_COLOURS[0])
    L.visitor([(-6.6, 24, -90), (6.6, 28, 90)], VISITOR_COLOURS[2])
    L.visitor([(6.6, 13, 90), (-6.6, 24, -90)], VISITOR_COLOURS[3])
    L.getaway(4)
    return L


def level_showroom_mid():
    L = Level("Level 6 - Spin Cycle", "CarShowroom", 22, 34, colours((0.8, 0.86, 0.9), (0.9, 0.95, 1.0), (0.25, 0.3, 0.4)))
    L.player(0, 2.5)
    L.car(-6, 10, True, "CarYellow", SPRAY["purple"])
    L.car(6, 15.5, True, "CarWhite", SPRAY["red"])
    L.car(-5.5, 23, False, "CarGreen", SPRAY["pink"], heading=90)
    L.guard([(8.5, 6), (8.5, 10), (2.5, 10)], speed=3.9, hit=1.1)
    L.guard([(2, 21), (8, 21), (8, 26)], speed=3.9, hit=1.1)
    L.visitor([(-1.6, 10, -90), (1.6, 15.5, 90)], VISITOR_COLOURS[1])
    L.visitor([(-1.2, 23, -90), (1.6, 15.5, 90)], VISITOR_COLOURS[4])
    L.decor("plant", -10, 31)
    L.lift(5.5)
    return L


def level_museum_mid():
    L = Level("Level 7 - Fossil Wing", "Museum", 22, 36, colours((0.88, 0.9, 0.84), (0.85, 0.9, 0.82), (0.55, 0.6, 0.5)))
    L.player(0, 2.5)
    L.exhibit("skeleton", -5.5, 14)
    L.exhibit("tower", 5.5, 20)
    L.guard([(-8, 22), (-3, 22), (-3, 27)], speed=4.1, hit=1.1)
    L.guard([(8, 7), (8, 12), (3, 12)], speed=4.1, hit=1.1)
    L.guard([(-2, 31), (4, 31)], speed=4.1, hit=1.1)
    L.visitor([(-2.6, 10.75, -90), (2.6, 17.7, 90)], VISITOR_COLOURS[0])
    L.visitor([(-8.4, 10.75, 90), (8.2, 17.7, -90)], VISITOR_COLOURS[3])
    L.visitor([(2.6, 17.7, 90), (-2.6, 10.75, -90)], VISITOR_COLOURS[5])
    L.decor("bench", 0, 6, 0)
    L.getaway(-6)
    return L


def level_gallery_mid():
    L = Level("Level 8 - Two Rooms", "Painting", 22, 38, colours((0.9, 0.9, 0.93), (0.97, 0.92, 0.85), (0.6, 0.5, 0.65)))
    L.player(0, 2.5)
    L.partition(-7.4, 19, 7.4, 19)
    L.wall_item("left", 8, 6)
    L.wall_item("right", 12, 1)
    L.wall_item("left", 26, 2)
    L.wall_item("right", 30, 3)
    L.wall_item("far", -5, 4)
    L.guard([(-3, 16.5), (3, 16.5)], speed=4.0, hit=1.15)
    L.guard([(7, 24), (7, 33), (2, 33)], speed=4.2, hit=1.15)
    L.guard([(-7, 33), (-7, 24)], speed=4.2, hit=1.15)
    L.visitor([(-9.6, 8, -90), (9.6, 12, 90)], VISITOR_COLOURS[1])
    L.visitor([(-9.6, 26, -90), (9.6, 30, 90)], VISITOR_COLOURS[2])
    L.visitor([(-5, 35.6, 0), (-9.6, 26, -90)], VISITOR_COLOURS[4])
    L.visitor([(9.6, 12, 90), (-9.6, 8, -90)], VISITOR_COLOURS[5])
    L.lift(5)
    return L


def level_showroom_big():
    L = Level("Level 9 - Dealer Row", "CarShowroom", 28, 38, colours((0.86, 0.86, 0.86), (0.95, 0.93, 0.9), (0.3, 0.3, 0.32)))
    L.player(0, 2.5)
    L.car(-6.8, 10, True, "CarOrange", SPRAY["blue"])
    L.car(6.8, 10, False, "CarPurple", SPRAY["yellow"], heading=90)
    L.car(-6.8, 22, False, "CarBlack", SPRAY["white"], heading=90)
    L.car(6.8, 22, True, "CarRed", SPRAY["green"])
    L.guard([(0, 30), (0, 35)], speed=4.2, hit=1.15)
    L.guard([(11.5, 31), (4, 31)], speed=4.2, hit=1.15)
    L.guard([(-11.5, 31), (-4, 31)], speed=4.2, hit=1.15)
    L.visitor([(-2.6, 10, -90), (2.6, 10, 90)], VISITOR_COLOURS[0])
    L.visitor([(-2.6, 22, -90), (2.6, 22, 90)], VISITOR_COLOURS[3])
    L.decor("plant", -13, 2)
    L.decor("plant", 13, 2)
    L.getaway(6)
    return L


def level_museum_big():
    L = Level("Level 10 - Grand Collapse", "Museum", 24, 40, colours((0.9, 0.87, 0.82), (0.92, 0.88, 0.8), (0.5, 0.42, 0.35)))
    L.player(0, 2.5)
    L.exhibit("tower", -6, 12)
    L.exhibit("skeleton", 6, 17)
    L.exhibit("tower", -4, 27)
    L.guard([(9, 6), (9, 11), (3, 9)], speed=4.5, hit=1.2)
    L.guard([(-10, 18), (-3, 18)], speed=4.5, hit=1.2)
    L.guard([(3, 24), (9, 24), (9, 30)], speed=4.5, hit=1.2)
    L.guard([(-8, 34), (-2, 34)], speed=4.5, hit=1.2)
    L.visitor([(-3.4, 9.7, -90), (3.4, 13.75, 90)], VISITOR_COLOURS[1])
    L.visitor([(9.3, 13.75, -90), (-1.4, 24.7, 90)], VISITOR_COLOURS[2])
    L.visitor([(-6.6, 24.7, 90), (-8.6, 9.7, 90)], VISITOR_COLOURS[4])
    L.visitor([(3.4, 13.75, 90), (-3.4, 9.7, -90)], VISITOR_COLOURS[5])
    L.decor("bench", 0, 5, 0)
    L.lift(6)
    return L


def level_cloth_big():
    L = Level("Level 11 - Silk Road", "Painting", 24, 40, colours((0.94, 0.88, 0.86), (1.0, 0.93, 0.88), (0.65, 0.35, 0.35)),
              cloths=True)
    L.player(0, 2.5)
    L.partition(-8.4, 20, -1.6, 20)
    L.partition(1.6, 20, 8.4, 20)
    L.wall_item("left", 8, 2)
    L.wall_item("right", 12, 3)
    L.wall_item("left", 26, 4)
    L.wall_item("right", 30, 1)
    L.wall_item("far", -6, 2)
    L.guard([(-4, 16), (4, 16)], speed=4.5, hit=1.2)
    L.guard([(0, 7), (0, 11)], speed=4.5, hit=1.2)
    L.guard([(-4, 28), (4, 28)], speed=4.5, hit=1.2)
    L.guard([(3, 35), (-3, 35)], speed=4.5, hit=1.2)
    L.visitor([(-10.6, 8, -90), (10.6, 12, 90)], VISITOR_COLOURS[0])
    L.visitor([(-10.6, 26, -90), (10.6, 30, 90)], VISITOR_COLOURS[3])
    L.visitor([(-6, 37.6, 0), (10.6, 30, 90)], VISITOR_COLOURS[5])
    L.visitor([(10.6, 12, 90), (-10.6, 8, -90)], VISITOR_COLOURS[2])
    L.getaway(6)
    return L


def level_finale():
    L = Level("Level 12 - The Big One", "Museum", 26, 44, colours((0.86, 0.88, 0.92), (0.9, 0.92, 0.98), (0.35, 0.4, 0.55)))
    L.player(0, 2.5)
    L.exhibit("skeleton", -7, 12)
    L.exhibit("tower", 7, 14)
    L.exhibit("skeleton", 0, 25)
    # Five guards, from the eager young one to the old hand.
    L.guard([(-4, 19), (4, 19)], speed=4.4, hit=1.25)
    L.guard([(-10, 31), (-4, 31)], speed=4.2, hit=1.25)
    L.guard([(10, 31), (4, 31)], speed=4.2, hit=1.25)
    L.guard([(-3, 38), (3, 38)], speed=4.0, hit=1.25)
    L.guard([(-11, 24), (-11, 19)], speed=3.8, hit=1.25)
    L.visitor([(-4.4, 8.75, -90), (4.6, 11.7, 90)], VISITOR_COLOURS[0])
    L.visitor([(9.4, 11.7, -90), (2.8, 21.75, 90)], VISITOR_COLOURS[1])
    L.visitor([(-2.8, 21.75, -90), (-9.6, 8.75, 90)], VISITOR_COLOURS[4])
    L.visitor([(2.8, 21.75, 90), (-4.4, 8.75, -90)], VISITOR_COLOURS[3])
    L.decor("bench", -3, 5, 0)
    L.decor("bench", 3, 32, 0)
    L.lift(-6)
    return L


LEVELS = [level_tutorial, level_gallery_small, level_showroom_small, level_museum_small, level_cloth_small,
          level_showroom_mid, level_museum_mid, level_gallery_mid, level_showroom_big, level_museum_big,
          level_cloth_big, level_finale]
