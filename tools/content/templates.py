"""The stored object templates (content/templates/<name>.json): the player, the characters, the
items, the exits, the effects, the decorations and the UI canvas."""
import math

from .common import CAR_LAYER, arrow, emoji, marker, mesh, obj, particles, r3, ref, zone
from .ui import t_ui


def t_player():
    jet = obj("SprayJet", [0.22, 1.15, 0.45], active=False, components=[
        particles(duration=1, looping=True, startLifetime=0.35, startSpeed=7, startSize=0.12, endSize=0.45,
                  rateOverTime=40, coneAngle=8, maxParticles=24, fadeOut=0),
        {"type": "PaintBrush", "size": 0.35, "hardness": 0.7}])
    return obj("Player", tag="Player", components=[
        {"type": "Rigidbody", "mass": 70, "freezeRotation": True, "drag": 0},
        {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "Animator", "controller": "prankster"},
        {"type": "Rig"},
        {"type": "ClipPlayer", "clips": ["Spray 1"]},
        {"type": "FigureRenderer", "style": "prankster", "bodyColor": [0.95, 0.35, 0.25, 1],
         "legColor": [0.2, 0.25, 0.45, 1], "hat": True, "height": 1.75},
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
        comps.append({"type": "FigureRenderer", "style": "guard", "bodyColor": [0.18, 0.24, 0.42, 1],
                      "legColor": [0.12, 0.14, 0.22, 1], "hat": True, "height": 1.85})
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


def t_wall_item(cloth):
    """A painting (or a cloth) hung on a wall. The root sits on the wall face at picture height;
    its local +Z points into the room."""
    if cloth:
        looks = [
            mesh("Rod", "cylinder", "Frame", [0, 1.15, 0.12], [0.08, 1.9, 0.08], rotation=[0, 0, 90]),
            mesh("Fabric", "box", "Cloth", [0, 0.0, 0.1], [1.7, 2.2, 0.04]),
            mesh("Fringe", "box", "Frame", [0, -1.12, 0.1], [1.7, 0.06, 0.05]),
        ]
        centre_y = 2.1
    else:
        looks = [
            mesh("Frame", "box", "Frame", [0, 0, 0.05], [2.1, 1.5, 0.1]),
            mesh("Picture", "box", "Picture1", [0, 0, 0.1], [1.8, 1.2, 0.02]),
        ]
        centre_y = 1.9
    zone_y = 1.0 - centre_y
    comp = {"type": "Painting", "arrow": ref("~/ArrowHolder/Arrow"), "damageTrigger": ref("~/Zone", "BoxCollider"),
            "damgePos": ref("~/Marker", "ParticleSystem"), "splashPrefab": {"template": "paint_splash"}}
    item = obj("Cloth" if cloth else "Painting", components=[comp], children=looks + [
        zone([0, zone_y, 1.35], [2.2, 2.0, 1.8]),
        arrow([0, 1.3 if not cloth else 1.5, 0.5]),
        marker([0, -centre_y + 0.1, 1.35]),
    ])
    return item


def t_car(turntable):
    """A showroom car in its zone. The player finds the car three levels down along first
    children of the zone: Zone / Stand / Turntable / Car."""
    car = obj("Car", [0, 0, 0], layer=CAR_LAYER, components=[
        {"type": "MeshRenderer", "mesh": "box", "sharedMaterial": "CarRed", "meshScale": [2.0, 0.7, 4.1],
         "meshOffset": [0, 0.55, 0]},
        {"type": "BoxCollider", "size": [2.0, 1.2, 4.1], "center": [0, 0.8, 0]},
        {"type": "PaintCanvas", "resolution": 128},
        {"type": "CarSpray", "isRotate": turntable, "sprayColor": [0.1, 0.9, 0.3, 1],
         "arrow": ref("~/Stand/Turntable/Car/ArrowHolder/Arrow"), "damageTrigger": ref("~", "BoxCollider"),
         "damgePos": ref("~/Stand/Turntable/Car/Marker", "ParticleSystem")}],
        children=[
            mesh("Cabin", "box", "Glass", [0, 1.15, -0.25], [1.7, 0.55, 2.0]),
            mesh("WheelFL", "cylinder", "Tyre", [-0.95, 0.35, 1.3], [0.7, 0.25, 0.7], rotation=[0, 0, 90]),
            mesh("WheelFR", "cylinder", "Tyre", [0.95, 0.35, 1.3], [0.7, 0.25, 0.7], rotation=[0, 0, 90]),
            mesh("WheelBL", "cylinder", "Tyre", [-0.95, 0.35, -1.3], [0.7, 0.25, 0.7], rotation=[0, 0, 90]),
            mesh("WheelBR", "cylinder", "Tyre", [0.95, 0.35, -1.3], [0.7, 0.25, 0.7], rotation=[0, 0, 90]),
            arrow([0, 2.0, 0]),
            marker([0, 1.6, 0]),
        ])
    stand_h = 0.6
    disc = [mesh("Disc", "cylinder", "Turntable", [0, 0.03, 0], [4.6, 0.06, 4.6])] if turntable else []
    turn = obj("Turntable", [0, stand_h, 0], children=[car] + disc)
    stand = obj("Stand", components=[{"type": "BoxCollider", "size": [4.8, stand_h, 4.8], "center": [0, stand_h / 2, 0]}],
                children=[turn, mesh("Plinth", "cylinder" if turntable else "box", "Plinth",
                                     [0, stand_h / 2, 0], [4.8, stand_h, 4.8])])
    return obj("CarDisplay", tag="RuinTransform", components=[
        {"type": "BoxCollider", "isTrigger": True, "size": [7.4, 2.4, 7.4], "center": [0, 1.2, 0]}],
        children=[stand, mesh("Marking", "plane", "Zone", [0, 0.02, 0], [7.4, 1, 7.4], cast=False)])


def exhibit(name, pieces, plinth_size, zone_z, top, material):
    """A museum exhibit: static pieces above a plinth that fall apart piece by piece. `pieces` are
    (position, size) in the exhibit's space."""
    px, py, pz = plinth_size
    kids = []
    order = sorted(range(len(pieces)), key=lambda i: (pieces[i][0][2], pieces[i][0][1], pieces[i][0][0]))
    piece_objs = []
    for n, i in enumerate(order):
        pos, size = pieces[i][0], pieces[i][1]
        rot = pieces[i][2] if len(pieces[i]) > 2 else None
        comps = [{"type": "MeshRenderer", "mesh": "box", "sharedMaterial": material},
                 {"type": "BoxCollider"}]
        if n % 7 == 3:
            comps.append({"type": "SlamEffect", "slamEffect": {"template": "dust_puff"}})
        piece_objs.append(obj("P%02d" % n, pos, rot, size, comps))
    kids.append(obj("Plinth", [0, 0, 0], components=[
        {"type": "BoxCollider", "size": r3(plinth_size), "center": [0, py / 2, 0]}],
        children=[mesh("Block", "box", "Plinth", [0, py / 2, 0], plinth_size)]))
    kids.append(obj("Pieces", [0, 0, 0], children=piece_objs))
    kids.append(zone([0, 1.0, zone_z], [2.6, 2.0, 1.8]))
    kids.append(obj("Target", [0, top * 0.6, 0]))
    kids.append(obj("Smoke", [0, top * 0.5, 0], components=[particles(
        duration=0.6, startLifetime=1.2, startSpeed=2.5, startSize=0.8, endSize=1.8, rateOverTime=0,
        burstCount=14, sphere=True, shapeRadius=0.6, maxParticles=14, startColor=[0.9, 0.88, 0.85, 0.9],
        picture="smoke")]))
    kids.append(arrow([0, top + 0.6, 0]))
    kids.append(marker([0, 0.1, zone_z]))
    bricks = [ref("~/Pieces/P%02d" % n) for n in range(len(pieces))]
    return obj(name, components=[
        {"type": "MuseumItem", "arrow": ref("~/ArrowHolder/Arrow"), "damageTrigger": ref("~/Zone", "BoxCollider"),
         "damgePos": ref("~/Marker", "ParticleSystem"), "stoneDestination": ref("~/Target"),
         "smokeEffect": ref("~/Smoke", "ParticleSystem")},
        {"type": "GetObjects", "_startingBrickIndex": len(pieces), "_allBricks": bricks}], children=kids)


def t_exhibit_tower():
    """A totem of bricks balanced on their edges around a slim post: held by nothing but the
    museum's glue, the bricks overhang the post on every side, so once the stone frees them they
    tip off it and tumble to the floor."""
    pieces = []
    base = 0.8
    for layer in range(7):
        tilt = 24 if layer % 2 == 0 else -24
        for ix in range(2):
            for iz in range(3):
                x = (ix - 0.5) * 0.84
                z = (iz - 1) * 0.45
                lean = 12 if (ix + iz) % 2 == 0 else -12
                pieces.append(([x, base + 0.2 + layer * 0.36, z], [0.5, 0.3, 0.34], [lean, 0, tilt]))
    return exhibit("Tower", pieces, [0.7, 0.8, 0.7], 2.3, base + 7 * 0.36, "Brick")


def t_exhibit_skeleton():
    """A skeleton standing on the floor, its body held up by a slim mount under the spine: once
    the stone frees the bones, all but those over the mount drop to the floor."""
    pieces = []
    base = 0.0
    spine_y = base + 1.45
    # Spine: 12 vertebrae from the neck (z +) to the tail root (z -).
    for i in range(12):
        z = 1.1 - i * 0.2
        pieces.append(([0, spine_y + 0.05 * math.sin(i * 0.5), z], [0.16, 0.16, 0.17]))
    # Ribs: 7 pairs hanging from the middle of the spine.
    for i in range(7):
        z = 0.75 - i * 0.2
        for side in (-1, 1):
            pieces.append(([side * 0.2, spine_y - 0.3, z], [0.06, 0.45, 0.08]))
    # Tail: 6 bones falling away behind.
    for i in range(6):
        pieces.append(([0, spine_y - 0.08 - i * 0.1, -1.35 - i * 0.21], [0.12, 0.12, 0.19]))
    # Neck and skull.
    pieces.append(([0, spine_y + 0.22, 1.33], [0.14, 0.14, 0.2]))
    pieces.append(([0, spine_y + 0.42, 1.5], [0.14, 0.14, 0.18]))
    pieces.append(([0, spine_y + 0.55, 1.78], [0.3, 0.26, 0.42]))
    # Legs: two pairs of three bones each.
    for zc in (0.75, -0.55):
        for side in (-1, 1):
            pieces.append(([side * 0.25, spine_y - 0.45, zc], [0.1, 0.5, 0.12]))
            pieces.append(([side * 0.27, spine_y - 0.95, zc + 0.05], [0.09, 0.42, 0.1]))
            pieces.append(([side * 0.27, base + 0.06, zc + 0.12], [0.14, 0.08, 0.3]))
    return exhibit("Skeleton", pieces, [0.3, 0.9, 1.0], 3.25, spine_y + 0.7, "Bone")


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
            mesh("Body", "box", "Getaway", [0, 0.6, 0], [2.1, 0.75, 4.4]),
            mesh("Cabin", "box", "Glass", [0, 1.22, -0.3], [1.8, 0.55, 2.2]),
            mesh("WheelFL", "cylinder", "Tyre", [-1.0, 0.36, 1.4], [0.72, 0.25, 0.72], rotation=[0, 0, 90]),
            mesh("WheelFR", "cylinder", "Tyre", [1.0, 0.36, 1.4], [0.72, 0.25, 0.72], rotation=[0, 0, 90]),
            mesh("WheelBL", "cylinder", "Tyre", [-1.0, 0.36, -1.4], [0.72, 0.25, 0.72], rotation=[0, 0, 90]),
            mesh("WheelBR", "cylinder", "Tyre", [1.0, 0.36, -1.4], [0.72, 0.25, 0.72], rotation=[0, 0, 90]),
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
               children=[mesh("Seat", "box", "Bench", [0, 0.42, 0], [2.4, 0.1, 0.8]),
                         mesh("LegL", "box", "Bench", [-1.0, 0.2, 0], [0.12, 0.4, 0.7]),
                         mesh("LegR", "box", "Bench", [1.0, 0.2, 0], [0.12, 0.4, 0.7])])


def t_plant():
    return obj("Plant", components=[{"type": "BoxCollider", "size": [0.8, 1.2, 0.8], "center": [0, 0.6, 0]}],
               children=[mesh("Pot", "cylinder", "Pot", [0, 0.3, 0], [0.7, 0.6, 0.7]),
                         mesh("Leaves", "sphere", "Leaves", [0, 1.1, 0], [1.0, 1.1, 1.0])])


TEMPLATES = {
    "player": t_player,
    "guard": lambda: t_character("guard"),
    "visitor": lambda: t_character("visitor"),
    "painting": lambda: t_wall_item(False),
    "cloth": lambda: t_wall_item(True),
    "car_turntable": lambda: t_car(True),
    "car_standing": lambda: t_car(False),
    "exhibit_tower": t_exhibit_tower,
    "exhibit_skeleton": t_exhibit_skeleton,
    "exit_lift": t_lift,
    "exit_car": t_getaway,
    "paint_splash": t_paint_splash,
    "dust_puff": t_dust_puff,
    "bench": t_bench,
    "plant": t_plant,
    "ui_canvas": t_ui,
}
