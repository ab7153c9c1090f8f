"""The stored object templates (content/templates/<name>.json): the player, the characters, the
items, the exits, the effects, the decorations and the UI canvas."""
import math

from .common import CAR_LAYER, arrow, emoji, marker, mesh, obj, particles, r3, ref, zone
from .ui import t_ui


def t_player():
    jet = obj("SprayJet", [0.22, 1.15, 0.45], active=False, components=[
        particles(duration=1, looping=True, startLifetime=0.35, startSpeed=7, startSize=0.12, endSize=0.45,
                  rateOverTime=40, coneAngle=8, maxParticles=24, fadeOut=0),
        {"type": "PaintBrush", "size": 0.7, "hardness": 0.7}])
    return obj("Player", tag="Player", components=[
        {"type": "Rigidbody", "mass": 70, "freezeRotation": True, "drag": 0},
        {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "Animator", "controller": "prankster"},
        # The spraying motion ("Spray 1") sweeps the jet to and fro and up and down; the aimed
        # arm follows it.
        {"type": "Rig", "aim": ref("~/SprayJet")},
        {"type": "ClipPlayer", "clips": ["Spray 1"], "table": "spray_rig", "playAutomatically": True},
        # The prankster: a bright hoodie, a bandit's mask, a cap and a backpack of spray cans.
        {"type": "FigureRenderer", "style": "prankster", "bodyColor": [1.0, 0.45, 0.08, 1],
         "legColor": [0.16, 0.2, 0.35, 1], "shoeColor": [0.95, 0.95, 0.95, 1], "hat": True,
         "hatColor": [0.12, 0.12, 0.14, 1], "hair": "short", "hairColor": [0.2, 0.13, 0.08, 1], "mask": True,
         "bag": "backpack", "bagColor": [0.2, 0.75, 0.4, 1], "height": 1.75},
        # Every punch that lands squashes the prankster for a moment.
        {"type": "Squash", "amount": 0.22, "duration": 0.22},
        {"type": "Player", "_Animator": ref("~"), "rb": ref("~"), "walkSpeed": 4.0, "runSpeed": 7.0,
         "_Rig": ref("~"), "_RigTarget": ref("~"),
         "footSteps": [ref("~/FootDustL"), ref("~/FootDustR")],
         "throwEffect": ref("~/ThrowFx"), "overlapRadius": 5.0, "poofEffect": ref("~/Poof"),
         "carSpray": ref("~/SprayJet"), "stone": ref("~/Stone"), "stonePos": ref("~/StonePos"),
         "emoji": [ref("~/LaughCry"), ref("~/Cry")], "spray": ref("~/SprayCan"),
         "_LayerMask": 1 << CAR_LAYER, "brush": ref("~/SprayJet")}],
        children=[
            obj("FootDustL", [-0.15, 0.05, -0.1], [-60, 180, 0], active=False, components=[particles(
                duration=0.5, looping=True, playOnAwake=True, startLifetime=0.4, startSpeed=0.8, startSize=0.2,
                endSize=0.4, rateOverTime=6, maxParticles=4, startColor=[0.85, 0.8, 0.75, 0.8], picture="smoke")]),
            obj("FootDustR", [0.15, 0.05, -0.1], [-60, 180, 0], active=False, components=[particles(
                duration=0.5, looping=True, playOnAwake=True, startLifetime=0.4, startSpeed=0.8, startSize=0.2,
                endSize=0.4, rateOverTime=6, maxParticles=4, startColor=[0.85, 0.8, 0.75, 0.8], picture="smoke")]),
            obj("ThrowFx", [0.25, 1.4, 0.5], components=[particles(
                duration=0.3, startLifetime=0.5, startSpeed=6, startSize=0.18, rateOverTime=0, burstCount=14,
                coneAngle=12, gravityModifier=1, maxParticles=14, startColor=[0.2, 0.6, 1.0, 1], picture="drop")]),
            obj("Poof", [0, 1.5, 0.18], components=[particles(
                duration=0.5, startLifetime=0.8, startSpeed=2, startSize=0.6, endSize=1.2, rateOverTime=0,
                burstCount=10, sphere=True, shapeRadius=0.4, maxParticles=10, picture="smoke")]),
            jet,
            obj("Stone", [0.3, 1.5, 0.2], scale=0.22, active=False, components=[
                {"type": "MeshRenderer", "mesh": "sphere", "sharedMaterial": "Stone"},
                {"type": "SphereCollider", "radius": 0.5}]),
            obj("StonePos", [0.3, 1.6, 0.35]),
            emoji("LaughCry", "laughcry"),
            emoji("Cry", "cry"),
            obj("SprayCan", [0.22, 1.05, 0.3], active=False, children=[
                mesh("Can", "cylinder", "SprayCan", [0, 0, 0], [0.09, 0.22, 0.09])]),
        ])


def t_character(kind):
    guard = kind == "guard"
    comps = [
        {"type": "NavMeshAgent", "speed": 3.5, "angularSpeed": 540, "acceleration": 16, "radius": 0.35,
         "height": 1.8, "stoppingDistance": 0},
        {"type": "Animator", "controller": "character"},
        # A trigger: visitors are found by the player's overlap, nobody is shoved around.
        {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
    ]
    if guard:
        # A guard: navy uniform with badge, belt, tie and shoulder boards, a peaked cap.
        comps.append({"type": "FigureRenderer", "style": "guard", "bodyColor": [0.16, 0.22, 0.42, 1],
                      "legColor": [0.1, 0.12, 0.2, 1], "shoeColor": [0.06, 0.06, 0.07, 1], "hat": True,
                      "hatColor": [0.12, 0.16, 0.32, 1], "accentColor": [0.95, 0.78, 0.3, 1], "hair": "short",
                      "hairColor": [0.15, 0.1, 0.07, 1], "build": 1.12, "height": 1.85})
        comps.append({"type": "Guard", "waitingTime": [1.0, 2.5], "hitDistance": 1.1,
                      "emoji": [ref("~/Angry"), ref("~/Exclaim")]})
        kids = [emoji("Angry", "angry"), emoji("Exclaim", "exclamation")]
    else:
        comps.append({"type": "FigureRenderer", "style": "visitor", "bodyColor": [0.45, 0.7, 0.5, 1],
                      "legColor": [0.3, 0.3, 0.38, 1], "height": 1.7})
        comps.append({"type": "People", "waitingTime": [2.5, 5.0],
                      "emoji": [ref("~/Mad"), ref("~/Scared"), ref("~/Angry"), ref("~/Angry2")]})
        kids = [emoji("Mad", "mad"), emoji("Scared", "scared"), emoji("Angry", "angry"), emoji("Angry2", "angry2")]
    return obj("Guard" if guard else "Visitor", components=comps, children=kids)


def surface(part, size=None):
    """A picture's face as a solid surface, so the paint splash thrown at it lands on it (flat
    against the wall, it is in nobody's way)."""
    box = {"type": "BoxCollider"}
    if size:
        box["size"] = size
    part["components"].append(box)
    return part


def t_wall_item(cloth):
    """A painting (or a cloth) hung on a wall. The root sits on the wall face at picture height;
    its local +Z points into the room."""
    if cloth:
        # A woven hanging on a rod with round finials, falling in soft folds to a fringe.
        looks = [
            mesh("Rod", "cylinder", "Frame", [0, 1.15, 0.12], [0.07, 1.9, 0.07], rotation=[0, 0, 90]),
            mesh("FinialL", "sphere", "Frame", [-0.98, 1.15, 0.12], [0.13, 0.13, 0.13]),
            mesh("FinialR", "sphere", "Frame", [0.98, 1.15, 0.12], [0.13, 0.13, 0.13]),
            surface(mesh("Fabric", "drape", "Cloth1", [0, 0.0, 0.1], [1.7, 2.2, 1]), [1, 1, 0.1]),
            mesh("Fringe", "fringe", "Frame", [0, -1.1, 0.1], [1.7, 1, 1]),
        ]
        centre_y = 2.1
    else:
        # A moulded gilt frame round the canvas, and the label beneath.
        looks = [
            mesh("Frame", "frame", "Frame", [0, 0, 0], [1, 1, 1]),
            surface(mesh("Picture", "box", "Picture1", [0, 0, 0.04], [1.8, 1.2, 0.02])),
            mesh("Label", "box", "Label", [0.75, -0.92, 0.01], [0.28, 0.1, 0.015], cast=False),
        ]
        centre_y = 1.9
    zone_y = 1.0 - centre_y
    # A rope barrier a step in front of the wall, between the picture and its zone.
    floor = -centre_y
    looks += [
        mesh("Posts", "barrier_posts", "Chrome", [0, floor, 0.4], [1, 1, 1]),
        mesh("Rope", "rope", "Rope", [0, floor + 0.9, 0.4], [2.4, 1, 1]),
    ]
    comp = {"type": "Painting", "arrow": ref("~/ArrowHolder/Arrow"), "damageTrigger": ref("~/Zone", "BoxCollider"),
            "damgePos": ref("~/Marker", "ParticleSystem"), "splashPrefab": {"template": "paint_splash"}}
    item = obj("Cloth" if cloth else "Painting", components=[comp], children=looks + [
        zone([0, zone_y, 1.35], [2.2, 2.0, 1.8]),
        arrow([0, 1.3 if not cloth else 1.5, 0.5]),
        marker([0, -centre_y + 0.1, 1.35]),
    ])
    return item


# The car body's bounds in the car's space (its paint canvas box and its collider): the shapes
# themselves are drawn by the engine ("car_body", "car_glass", ...), on these measurements.
CAR_BOX_CENTRE = [0, 0.82, 0]
CAR_BOX_SIZE = [1.9, 1.2, 4.2]


def car_parts(canvas=None):
    """The parts of a car other than its body: glass, wheels, lights and trim. With a canvas the
    windows show the body's paint too."""
    glass = mesh("Glass", "car_glass", "CarGlass", [0, 0, 0], [1, 1, 1])
    if canvas:
        glass["components"][0]["paintCanvas"] = canvas
    return [
        glass,
        mesh("Tyres", "car_tyres", "Tyre", [0, 0, 0], [1, 1, 1]),
        mesh("Rims", "car_rims", "Chrome", [0, 0, 0], [1, 1, 1]),
        mesh("HeadLights", "car_lights_front", "HeadLight", [0, 0, 0], [1, 1, 1], cast=False),
        mesh("TailLights", "car_lights_rear", "TailLight", [0, 0, 0], [1, 1, 1], cast=False),
        mesh("Trim", "car_trim", "Trim", [0, 0, 0], [1, 1, 1]),
    ]


def t_car(turntable):
    """A showroom car in its zone. The player finds the car three levels down along first
    children of the zone: Zone / Stand / Turntable / Car. The paint canvas covers the body's
    bounds, so the spray lands where the paint ray meets the car."""
    car = obj("Car", [0, 0, 0], layer=CAR_LAYER, components=[
        {"type": "MeshRenderer", "mesh": "car_body", "sharedMaterial": "CarRed"},
        {"type": "BoxCollider", "size": CAR_BOX_SIZE, "center": CAR_BOX_CENTRE},
        {"type": "PaintCanvas", "resolution": 96, "boxCenter": CAR_BOX_CENTRE, "boxSize": CAR_BOX_SIZE},
        {"type": "CarSpray", "isRotate": turntable, "sprayColor": [0.1, 0.9, 0.3, 1],
         "arrow": ref("~/Stand/Turntable/Car/ArrowHolder/Arrow"), "damageTrigger": ref("~", "BoxCollider"),
         "damgePos": ref("~/Stand/Turntable/Car/Marker", "ParticleSystem")}],
        children=car_parts(ref("~/Stand/Turntable/Car", "PaintCanvas")) + [
            arrow([0, 2.0, 0]),
            marker([0, 1.6, 0]),
        ])
    stand_h = 0.6
    disc = [mesh("Disc", "cylinder", "Turntable", [0, 0.03, 0], [4.6, 0.06, 4.6])] if turntable else []
    turn = obj("Turntable", [0, stand_h, 0], children=[car] + disc)
    stand = obj("Stand", components=[{"type": "BoxCollider", "size": [4.8, stand_h, 4.8], "center": [0, stand_h / 2, 0]}],
                children=[turn, mesh("Plinth", "cylinder" if turntable else "plinth", "Plinth",
                                     [0, stand_h / 2, 0], [4.8, stand_h, 4.8])])
    return obj("CarDisplay", tag="RuinTransform", components=[
        {"type": "BoxCollider", "isTrigger": True, "size": [7.4, 2.4, 7.4], "center": [0, 1.2, 0]}],
        children=[stand, mesh("Marking", "plane", "Zone", [0, 0.02, 0], [7.4, 1, 7.4], cast=False)])


def exhibit(name, pieces, plinth_size, zone_z, top, material, plinth_mesh="box", plinth_material="Plinth",
            order_key=None, decor=None):
    """A museum exhibit: static pieces above a plinth that fall apart piece by piece. `pieces` are
    (position, size[, rotation[, mesh]]) in the exhibit's space (a piece's mesh fits its unit box,
    which its scale sizes; a box when none is named). They come apart in the order of `order_key`
    (by default front to back, bottom to top); `decor` is drawn around the exhibit."""
    px, py, pz = plinth_size
    kids = []
    key = order_key or (lambda p: (p[0][2], p[0][1], p[0][0]))
    order = sorted(range(len(pieces)), key=lambda i: key(pieces[i]))
    piece_objs = []
    for n, i in enumerate(order):
        pos, size = pieces[i][0], pieces[i][1]
        rot = pieces[i][2] if len(pieces[i]) > 2 else None
        shape = pieces[i][3] if len(pieces[i]) > 3 else "box"
        comps = [{"type": "MeshRenderer", "mesh": shape, "sharedMaterial": material},
                 {"type": "BoxCollider"}]
        if n % 7 == 3:
            comps.append({"type": "SlamEffect", "slamEffect": {"template": "dust_puff"}})
        piece_objs.append(obj("P%02d" % n, pos, rot, size, comps))
    kids.append(obj("Plinth", [0, 0, 0], components=[
        {"type": "BoxCollider", "size": r3(plinth_size), "center": [0, py / 2, 0]}],
        children=[mesh("Block", plinth_mesh, plinth_material, [0, py / 2, 0], plinth_size)]))
    kids.append(obj("Pieces", [0, 0, 0], children=piece_objs))
    kids.append(zone([0, 1.0, zone_z], [2.6, 2.0, 1.8]))
    kids.append(obj("Target", [0, top * 0.6, 0]))
    kids.append(obj("Smoke", [0, top * 0.5, 0], components=[particles(
        duration=0.6, startLifetime=1.2, startSpeed=2.5, startSize=0.8, endSize=1.8, rateOverTime=0,
        burstCount=14, sphere=True, shapeRadius=0.6, maxParticles=14, startColor=[0.9, 0.88, 0.85, 0.9],
        picture="smoke")]))
    kids.append(arrow([0, top + 0.6, 0]))
    kids.append(marker([0, 0.1, zone_z]))
    kids += decor or []
    bricks = [ref("~/Pieces/P%02d" % n) for n in range(len(pieces))]
    return obj(name, components=[
        {"type": "MuseumItem", "arrow": ref("~/ArrowHolder/Arrow"), "damageTrigger": ref("~/Zone", "BoxCollider"),
         "damgePos": ref("~/Marker", "ParticleSystem"), "stoneDestination": ref("~/Target"),
         "smokeEffect": ref("~/Smoke", "ParticleSystem")},
        {"type": "GetObjects", "_startingBrickIndex": len(pieces), "_allBricks": bricks}], children=kids)


def t_exhibit_skeleton():
    """A skeleton standing on the floor, its body held up by a slim mount under the spine: once
    the stone frees the bones, all but those over the mount drop to the floor."""
    pieces = []
    base = 0.0
    spine_y = base + 1.45
    # Spine: 12 vertebrae from the neck (z +) to the tail root (z -).
    for i in range(12):
        z = 1.1 - i * 0.2
        pieces.append(([0, spine_y + 0.05 * math.sin(i * 0.5), z], [0.16, 0.16, 0.17], None, "vertebra"))
    # Ribs: 7 pairs hanging from the middle of the spine.
    for i in range(7):
        z = 0.75 - i * 0.2
        for side in (-1, 1):
            pieces.append(([side * 0.2, spine_y - 0.3, z], [0.06, 0.45, 0.08], [0, 180 if side < 0 else 0, 0], "rib"))
    # Tail: 6 bones falling away behind.
    for i in range(6):
        pieces.append(([0, spine_y - 0.08 - i * 0.1, -1.35 - i * 0.21], [0.12, 0.12, 0.19], None, "vertebra"))
    # Neck and skull.
    pieces.append(([0, spine_y + 0.22, 1.33], [0.14, 0.14, 0.2], None, "vertebra"))
    pieces.append(([0, spine_y + 0.42, 1.5], [0.14, 0.14, 0.18], None, "vertebra"))
    pieces.append(([0, spine_y + 0.55, 1.78], [0.3, 0.26, 0.42], None, "skull"))
    # Legs: two pairs of three bones each.
    for zc in (0.75, -0.55):
        for side in (-1, 1):
            pieces.append(([side * 0.25, spine_y - 0.45, zc], [0.1, 0.5, 0.12], None, "bone"))
            pieces.append(([side * 0.27, spine_y - 0.95, zc + 0.05], [0.09, 0.42, 0.1], None, "bone"))
            pieces.append(([side * 0.27, base + 0.06, zc + 0.12], [0.14, 0.08, 0.3], None, "vertebra"))
    return exhibit("Skeleton", pieces, [0.3, 0.9, 1.0], 3.25, spine_y + 0.7, "Bone", plinth_material="Metal")


def t_exhibit_statue():
    """A marble athlete with a torch raised, on a slim column, carved as the fragments it breaks
    into: the legs stand apart beyond the column's top and the arms reach out, so once the stone
    frees the pieces the figure crumbles from the head down and its limbs drop to the floor."""
    b = 1.0
    sphere, limb = "sphere", "limb"
    pieces = []

    def part(pos, size, shape, rot=None):
        pieces.append(([pos[0], b + pos[1], pos[2]], size, rot, shape))

    for x in (-0.15, 0.15):  # the statue's own base slab, in quarters
        for z in (-0.15, 0.15):
            part((x, 0.04, z), [0.3, 0.08, 0.3], "box")
    for s_ in (-1, 1):  # legs: foot, shin, knee, thigh
        part((s_ * 0.19, 0.12, 0.04), [0.12, 0.08, 0.24], sphere)
        part((s_ * 0.19, 0.36, 0), [0.13, 0.42, 0.14], limb)
        part((s_ * 0.19, 0.58, 0.01), [0.14, 0.14, 0.14], sphere)
        part((s_ * 0.18, 0.78, 0), [0.16, 0.42, 0.17], limb)
    part((0, 0.98, 0), [0.46, 0.22, 0.3], sphere)  # hips
    for x in (-0.16, 0.16):  # drapery round the hips
        for z in (-0.1, 0.1):
            part((x, 1.02, z), [0.2, 0.12, 0.2], sphere)
    part((0, 1.14, 0.01), [0.38, 0.24, 0.26], sphere)  # belly
    part((0, 1.33, 0.01), [0.5, 0.3, 0.3], sphere)  # chest
    for x in (-0.1, 0.1):
        part((x, 1.36, 0.12), [0.2, 0.14, 0.1], sphere)
    for x in (-0.26, 0.26):  # shoulders
        part((x, 1.42, 0), [0.17, 0.17, 0.17], sphere)
    # The left arm reaches down and out, the right holds the torch up.
    part((-0.36, 1.24, 0.02), [0.12, 0.36, 0.12], limb, [0, 0, -28])
    part((-0.44, 1.07, 0.05), [0.11, 0.11, 0.11], sphere)
    part((-0.5, 0.92, 0.1), [0.1, 0.32, 0.1], limb, [-20, 0, -12])
    part((-0.55, 0.75, 0.14), [0.09, 0.12, 0.07], sphere)
    part((0.33, 1.6, 0), [0.12, 0.36, 0.12], limb, [0, 0, -25])
    part((0.41, 1.76, 0.01), [0.11, 0.11, 0.11], sphere)
    part((0.45, 1.92, 0.02), [0.1, 0.32, 0.1], limb, [0, 0, -10])
    part((0.48, 2.08, 0.02), [0.1, 0.1, 0.1], sphere)
    part((0.49, 2.2, 0.02), [0.16, 0.22, 0.16], "torch")
    part((0, 1.52, 0.01), [0.12, 0.14, 0.12], limb)  # neck
    part((0, 1.68, 0.02), [0.26, 0.3, 0.28], "statue_head")
    for pos in ((-0.11, 1.78, -0.08), (0.11, 1.78, -0.08), (-0.06, 1.83, -0.03), (0.06, 1.83, -0.03), (0, 1.8, -0.12),
                (0, 1.85, 0.02)):  # curls
        part(pos, [0.09, 0.09, 0.09], sphere)
    for pos in ((-0.12, 1.75, 0.06), (0.12, 1.75, 0.06), (-0.08, 1.77, 0.11), (0.08, 1.77, 0.11)):  # laurel
        part(pos, [0.06, 0.03, 0.09], sphere)
    return exhibit("Statue", pieces, [0.42, b, 0.42], 2.3, b + 2.2, "Marble", plinth_mesh="column",
                   order_key=lambda p: -p[0][1])


def vase_radius(y):
    """The amphora's profile: its radius at height y above its foot (metres)."""
    points = [(0.0, 0.15), (0.12, 0.26), (0.4, 0.4), (0.62, 0.41), (0.86, 0.33), (1.02, 0.19), (1.12, 0.16),
              (1.24, 0.2)]
    for (y0, r0), (y1, r1) in zip(points, points[1:]):
        if y <= y1:
            t = (y - y0) / (y1 - y0)
            return r0 + (r1 - r0) * t
    return points[-1][1]


def t_exhibit_vase():
    """A painted amphora on a slim column, built of curved shards: the wall bulges far beyond the
    column, so the freed shards tip outward from the lip down and scatter on the floor."""
    base = 0.95
    rings, sectors, ring_h = 5, 8, 0.24
    pieces = [([0, base + 0.05, 0], [0.3, 0.1, 0.3], None, "cylinder")]
    for ring in range(rings):
        y0 = 0.1 + ring * ring_h
        y1 = y0 + ring_h
        r_mid = vase_radius((y0 + y1) / 2)
        tilt = math.degrees(math.atan2(vase_radius(y1) - vase_radius(y0), ring_h))
        width = 2 * r_mid * math.sin(math.pi / sectors) * 1.08
        for k in range(sectors):
            a = 2 * math.pi * (k + 0.5 * (ring % 2)) / sectors
            pos = [math.cos(a) * (r_mid - 0.02), base + (y0 + y1) / 2, math.sin(a) * (r_mid - 0.02)]
            pieces.append((pos, [width, ring_h * 1.04, 0.05], [tilt, 90 - math.degrees(a), 0], "shard"))
    return exhibit("Vase", pieces, [0.36, base, 0.36], 2.3, base + 1.3, "VasePaint", plinth_mesh="column",
                   order_key=lambda p: -p[0][1])


def exit_glow(centre, size):
    """A column of light around the exit, shown (and pulsing) by the ExitMarker while it is open."""
    return obj("Glow", children=[mesh("Beam", "cylinder", "ExitGlow", centre, size, cast=False)])


def exit_marker(glow, mark_point):
    """Marks the open exit: its glow, and the HUD arrow at the screen edge while it is off screen."""
    return {"type": "ExitMarker", "glow": ref(glow), "edgeArrow": ref("/Canvas/InGame/ExitArrow"),
            "markPoint": mark_point}


def t_lift():
    """The lift: a cabin against the far wall whose doors face -Z (the room). Its box volume is
    solid until the alarm opens it."""
    return obj("Lift", components=[
        {"type": "BoxCollider", "size": [3.0, 3.0, 3.0], "center": [0, 1.5, 0]},
        {"type": "Lift", "door1": ref("~/DoorL"), "door2": ref("~/DoorR"), "exitSpot": ref("~/ExitSpot"),
         "arrow": ref("~/ArrowHolder/Arrow"), "isCar": False},
        exit_marker("~/Glow", [0, 1.6, 0])],
        children=[
            mesh("Back", "box", "Lift", [0, 1.6, 1.45], [3.0, 3.2, 0.1]),
            mesh("SideL", "box", "Lift", [-1.45, 1.6, 0], [0.1, 3.2, 3.0]),
            mesh("SideR", "box", "Lift", [1.45, 1.6, 0], [0.1, 3.2, 3.0]),
            mesh("Roof", "box", "Lift", [0, 3.2, 0], [3.0, 0.12, 3.0]),
            mesh("Floor", "box", "Lift", [0, 0.03, 0], [2.9, 0.06, 2.9]),
            mesh("Lamp", "box", "Lamp", [0, 3.05, -1.55], [1.2, 0.2, 0.1], cast=False),
            obj("DoorL", [-1.5, 0, -1.5], children=[mesh("Leaf", "box", "Door", [0.75, 1.5, 0], [1.5, 3.0, 0.08])]),
            obj("DoorR", [1.5, 0, -1.5], children=[mesh("Leaf", "box", "Door", [-0.75, 1.5, 0], [1.5, 3.0, 0.08])]),
            # Where chasing guards wait once the player is inside: nothing to see there.
            obj("ExitSpot", [0, 0.02, -5.5]),
            exit_glow([0, 2.2, 0], [3.7, 4.4, 3.7]),
            arrow([0, 3.6, -1.0]),
        ])


def t_getaway():
    """The getaway car behind a two-leaf gate set in the far wall. The bay's +Z is the way out;
    the car backs up a little and drives 13 m along it."""
    car = obj("Car", [0, 0, 0], components=[
        {"type": "BoxCollider", "size": [2.4, 1.6, 4.6], "center": [0, 0.8, 0]},
        {"type": "Lift", "isCar": True, "player": ref("~/Car/Seat"), "carSmokes": [ref("~/Car/Exhaust")],
         "toonGate": ref("~/Gate"), "exitSpot": ref("~/ExitSpot"), "arrow": ref("~/Car/ArrowHolder/Arrow")},
        exit_marker("~/Car/Glow", [0, 1.0, 0])],
        children=[
            # The showroom car's shapes, a size up.
            obj("Body", scale=1.1, children=[mesh("Shell", "car_body", "Getaway", [0, 0, 0], [1, 1, 1])] + car_parts()),
            obj("Seat", [-0.45, 0.85, -0.2]),
            obj("Exhaust", [0.55, 0.3, -2.3], [0, 180, 0], components=[particles(
                duration=0.8, startLifetime=0.9, startSpeed=1.5, startSize=0.35, endSize=1.0, rateOverTime=0,
                burstCount=10, coneAngle=20, maxParticles=10, startColor=[0.5, 0.5, 0.52, 0.8], picture="smoke")]),
            exit_glow([0, 1.3, 0], [3.4, 2.6, 5.6]),
            arrow([0, 2.1, 0]),
        ])
    leaf = lambda name, x, dx: obj(name, [x, 0, 0], components=[
        {"type": "BoxCollider", "size": [1.6, 2.4, 0.15], "center": [dx, 1.2, 0]}],
        children=[mesh("Bars", "box", "Gate", [dx, 1.2, 0], [1.6, 2.4, 0.12])])
    gate = obj("Gate", [0, 0, 4.2], children=[leaf("LeafL", -1.6, 0.8), leaf("LeafR", 1.6, -0.8)])
    spot = obj("ExitSpot", [0, 0.02, -6.5])  # where guards wait, not drawn
    return obj("GetawayBay", children=[car, gate, spot])


def t_paint_splash():
    colours = [[0.95, 0.2, 0.3, 1], [0.2, 0.55, 1.0, 1], [1.0, 0.8, 0.1, 1], [0.3, 0.85, 0.35, 1],
               [0.75, 0.3, 0.95, 1], [1.0, 0.5, 0.1, 1]]
    return obj("PaintSplash", components=[
        {"type": "Decal", "material": "Splash", "size": [1.4, 1.4], "depth": 0.8},
        {"type": "Splash", "Effect": ref("~", "Decal"), "MainColor": colours,
         "m_Texture": ["splash1", "splash2", "splash3", "splash4"]}])


def t_dust_puff():
    return obj("DustPuff", components=[
        particles(duration=0.4, playOnAwake=True, startLifetime=0.7, startSpeed=1.2, startSize=0.35, endSize=0.9,
                  rateOverTime=0, burstCount=6, sphere=True, shapeRadius=0.2, maxParticles=6,
                  startColor=[0.85, 0.82, 0.78, 0.8], picture="smoke"),
        {"type": "ClearParticle"}])


def t_bench():
    return obj("Bench", components=[{"type": "BoxCollider", "size": [2.4, 0.5, 0.8], "center": [0, 0.25, 0]}],
               children=[mesh("Seat", "bench_seat", "Bench", [0, 0, 0], [1, 1, 1]),
                         mesh("Legs", "bench_legs", "Metal", [0, 0, 0], [1, 1, 1])])


def t_plant():
    return obj("Plant", components=[{"type": "BoxCollider", "size": [0.8, 1.2, 0.8], "center": [0, 0.6, 0]}],
               children=[mesh("Pot", "plant_pot", "Pot", [0, 0, 0], [1, 1, 1]),
                         mesh("Leaves", "plant_leaves", "Leaves", [0, 0, 0], [1, 1, 1])])


TEMPLATES = {
    "player": t_player,
    "guard": lambda: t_character("guard"),
    "visitor": lambda: t_character("visitor"),
    "painting": lambda: t_wall_item(False),
    "cloth": lambda: t_wall_item(True),
    "car_turntable": lambda: t_car(True),
    "car_standing": lambda: t_car(False),
    "exhibit_skeleton": t_exhibit_skeleton,
    "exhibit_statue": t_exhibit_statue,
    "exhibit_vase": t_exhibit_vase,
    "exit_lift": t_lift,
    "exit_car": t_getaway,
    "paint_splash": t_paint_splash,
    "dust_puff": t_dust_puff,
    "bench": t_bench,
    "plant": t_plant,
    "ui_canvas": t_ui,
}
