#!/usr/bin/env python3
"""Writes the game's level content: content/scenes/game.json, content/templates/*.json and the
level materials in content/materials.json.

The levels are laid out here in code (rooms, walls, exhibits, patrols) so that their geometry
stays consistent: zones in front of their items, exits against the far wall with their waiting
spot well in front of them, patrol loops on open floor. Run it from anywhere:

    python3 tools/make_content.py            # writes into the source tree
    python3 tools/make_content.py --check    # exit 1 if the shipped files differ

Coordinates: metres, +Y up, +Z away from the camera (up the screen), +X right. Every level root
sits at the origin; its floor spans x in [-W/2, W/2] and z in [0, D].
"""
import json
import math
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
CONTENT = os.path.join(ROOT, "content")

WALL_H = 3.0
THICK = 0.6
THIN = 0.25
CAR_LAYER = 8          # the paint ray hits this layer only
CAMERA_OFFSET = [0, 12.5, -10.5]


def r3(v):
    return [round(float(x), 3) for x in v]


def obj(name, position=None, rotation=None, scale=None, components=None, children=None, tag=None,
        active=None, layer=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = r3(position)
    if rotation is not None:
        o["rotation"] = r3(rotation)
    if scale is not None:
        o["scale"] = r3(scale) if isinstance(scale, (list, tuple)) else scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(name, shape, material, position, size, rotation=None, cast=True):
    """A purely visual box/cylinder/... scaled to `size`."""
    c = {"type": "MeshRenderer", "mesh": shape, "sharedMaterial": material}
    if not cast:
        c["castShadows"] = False
    return obj(name, position, rotation, size, [c])


def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def particles(**kw):
    c = {"type": "ParticleSystem"}
    c.update(kw)
    return c


def emoji(name, face):
    # A face that pops up above a character and floats away.
    return obj(name, [0, 2.3, 0], components=[particles(
        duration=1.2, startLifetime=1.2, startSpeed=0.6, startSize=0.7, rateOverTime=0, burstCount=1,
        coneAngle=0, maxParticles=2, fadeOut=0, picture="emoji:" + face)])


def arrow(holder_pos):
    """The bobbing marker above an item: the holder is scaled down so the arrow's bob from its
    placed height to local y 10 is a short hop above the item."""
    return obj("ArrowHolder", holder_pos, scale=0.2, children=[
        obj("Arrow", [0, 6.5, 0], [180, 0, 0], children=[
            mesh("Tip", "cone", "Arrow", [0, 0, 0], [2.6, 3.2, 2.6], cast=False)])])


def marker(position):
    """damgePos: the sparkle that marks an item until it is reached."""
    return obj("Marker", position, [-90, 0, 0], components=[particles(
        duration=1, looping=True, playOnAwake=True, startLifetime=0.8, startSpeed=1.2, startSize=0.16,
        startColor=[1.0, 0.85, 0.3, 1], rateOverTime=6, coneAngle=20, maxParticles=8, endSize=0.02,
        picture="spark")])


def zone(position, size, name="Zone"):
    """The walk-in zone: a trigger tagged RuinTransform with its floor marking."""
    return obj(name, position, tag="RuinTransform", components=[
        {"type": "BoxCollider", "isTrigger": True, "size": r3(size)}], children=[
        mesh("Marking", "plane", "Zone", [0, -size[1] / 2 + 0.02, 0], [size[0], 1, size[2]], cast=False)])


# ----------------------------------------------------------------------------------------------
# Templates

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
    """A totem of bricks balanced on their edges: held by nothing but the museum's glue, so
    once the stone frees them they tip, slide and tumble off the plinth."""
    pieces = []
    base = 0.8
    for layer in range(7):
        tilt = 24 if layer % 2 == 0 else -24
        for ix in range(2):
            for iz in range(3):
                x = (ix - 0.5) * 0.56
                z = (iz - 1) * 0.4
                lean = 12 if (ix + iz) % 2 == 0 else -12
                pieces.append(([x, base + 0.2 + layer * 0.36, z], [0.5, 0.3, 0.34], [lean, 0, tilt]))
    return exhibit("Tower", pieces, [2.2, 0.8, 2.2], 2.3, base + 7 * 0.36, "Brick")


def t_exhibit_skeleton():
    pieces = []
    base = 0.5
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
    return exhibit("Skeleton", pieces, [1.6, 0.5, 4.6], 3.25, spine_y + 0.7, "Bone")


def t_lift():
    """The lift: a cabin against the far wall whose doors face -Z (the room). Its box volume is
    solid until the alarm opens it."""
    return obj("Lift", components=[
        {"type": "BoxCollider", "size": [3.0, 3.0, 3.0], "center": [0, 1.5, 0]},
        {"type": "Lift", "door1": ref("~/DoorL"), "door2": ref("~/DoorR"), "exitSpot": ref("~/ExitSpot"),
         "arrow": ref("~/ArrowHolder/Arrow"), "isCar": False}],
        children=[
            mesh("Back", "box", "Lift", [0, 1.6, 1.45], [3.0, 3.2, 0.1]),
            mesh("SideL", "box", "Lift", [-1.45, 1.6, 0], [0.1, 3.2, 3.0]),
            mesh("SideR", "box", "Lift", [1.45, 1.6, 0], [0.1, 3.2, 3.0]),
            mesh("Roof", "box", "Lift", [0, 3.2, 0], [3.0, 0.12, 3.0]),
            mesh("Floor", "box", "Lift", [0, 0.03, 0], [2.9, 0.06, 2.9]),
            mesh("Lamp", "box", "Lamp", [0, 3.05, -1.55], [1.2, 0.2, 0.1], cast=False),
            obj("DoorL", [-1.5, 0, -1.5], children=[mesh("Leaf", "box", "Door", [0.75, 1.5, 0], [1.5, 3.0, 0.08])]),
            obj("DoorR", [1.5, 0, -1.5], children=[mesh("Leaf", "box", "Door", [-0.75, 1.5, 0], [1.5, 3.0, 0.08])]),
            obj("ExitSpot", [0, 0.02, -5.5], children=[mesh("Ring", "plane", "ExitSpot", [0, 0, 0], [1.6, 1, 1.6],
                                                             cast=False)]),
            arrow([0, 3.6, -1.0]),
        ])


def t_getaway():
    """The getaway car behind a two-leaf gate set in the far wall. The bay's +Z is the way out;
    the car backs up a little and drives 13 m along it."""
    car = obj("Car", [0, 0, 0], components=[
        {"type": "BoxCollider", "size": [2.4, 1.6, 4.6], "center": [0, 0.8, 0]},
        {"type": "Lift", "isCar": True, "player": ref("~/Car/Seat"), "carSmokes": [ref("~/Car/Exhaust")],
         "toonGate": ref("~/Gate"), "exitSpot": ref("~/ExitSpot"), "arrow": ref("~/Car/ArrowHolder/Arrow")}],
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
            arrow([0, 2.1, 0]),
        ])
    leaf = lambda name, x, dx: obj(name, [x, 0, 0], components=[
        {"type": "BoxCollider", "size": [1.6, 2.4, 0.15], "center": [dx, 1.2, 0]}],
        children=[mesh("Bars", "box", "Gate", [dx, 1.2, 0], [1.6, 2.4, 0.12])])
    gate = obj("Gate", [0, 0, 4.2], children=[leaf("LeafL", -1.6, 0.8), leaf("LeafR", 1.6, -0.8)])
    spot = obj("ExitSpot", [0, 0.02, -6.5], children=[mesh("Ring", "plane", "ExitSpot", [0, 0, 0], [1.6, 1, 1.6],
                                                            cast=False)])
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


def ui_rect(anchor_min, anchor_max, pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def ui(name, rect, comps=None, children=None, active=None, scale=None):
    return obj(name, components=[rect] + (comps or []), children=children, active=active, scale=scale)


def ui_text(name, rect, text, size, colour=(1, 1, 1, 1), align="MiddleCenter", bold=True, shadow=True):
    t = {"type": "Text", "text": text, "fontSize": size, "alignment": align, "bold": bold, "color": list(colour),
         "raycastTarget": False, "wrap": False}
    if shadow:
        t["shadowColor"] = [0, 0, 0, 0.45]
        t["shadowOffset"] = [3, -3]
    return ui(name, rect, [t])


def ui_image(colour, sprite=None, raycast=False, **kw):
    c = {"type": "Image", "color": list(colour), "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    c.update(kw)
    return c


def ui_button(name, rect, label, colour, calls, label_size=56, sprite="rounded", active=None, icon=None):
    kids = []
    if icon:
        kids.append(ui(icon[0], ui_rect((0.5, 0.5), (0.5, 0.5), (0, 0), icon[2]),
                       [ui_image((1, 1, 1, 1), icon[1])]))
    if label:
        kids.append(ui_text("Label", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), label, label_size))
    return ui(name, rect, [ui_image(colour, sprite, raycast=True), {"type": "Button", "onClick": calls}],
              kids, active=active)


def call(target, operation, component=None, argument=None):
    c = {"target": ref(target), "operation": operation}
    if component:
        c["component"] = component
    if argument is not None:
        c["argument"] = argument
    return c


def t_ui():
    gm = "/GameManager"
    audio = "/AudioManager"
    settings = "~/MainPage/Settings"
    coins = [ui("Coin%d" % i, ui_rect((0.5, 0.5), (0.5, 0.5), (0, 0), (84, 84)),
                [ui_image((1, 1, 1, 1), "coin")], scale=0) for i in range(8)]
    settings_row = ui("Settings", ui_rect((0.5, 0), (0.5, 0), (0, 190), (1000, 300)),
                      [{"type": "QUORIX.SettingsManager"}], [
        ui_button("SoundOn", ui_rect((0, 1), (0, 1), (110, -70), (190, 120)), "SOUND", (0.25, 0.7, 0.45, 1),
                  [call(audio, "MuteToggle", "AudioManager", False)], 34),
        ui_button("SoundOff", ui_rect((0, 1), (0, 1), (110, -70), (190, 120)), "MUTED", (0.55, 0.55, 0.6, 1),
                  [call(audio, "MuteToggle", "AudioManager", True)], 34, active=False),
        ui_button("VibrationOn", ui_rect((0, 1), (0, 1), (320, -70), (190, 120)), "BUZZ", (0.25, 0.7, 0.45, 1),
                  [call(audio, "VibrateToggle", "AudioManager", False)], 34),
        ui_button("VibrationOff", ui_rect((0, 1), (0, 1), (320, -70), (190, 120)), "STILL", (0.55, 0.55, 0.6, 1),
                  [call(audio, "VibrateToggle", "AudioManager", True)], 34, active=False),
        ui_button("Privacy", ui_rect((0, 1), (0, 1), (530, -70), (190, 120)), "PRIVACY", (0.3, 0.45, 0.8, 1),
                  [call(settings, "OpenPrivacyPolicy", "QUORIX.SettingsManager")], 30),
        ui_button("RateUs", ui_rect((0, 1), (0, 1), (740, -70), (190, 120)), "RATE", (0.95, 0.6, 0.2, 1),
                  [call(settings, "OpenAppURL", "QUORIX.SettingsManager")], 34),
        ui_button("MoreGames", ui_rect((0, 1), (0, 1), (950, -70), (190, 120)), "MORE", (0.75, 0.35, 0.8, 1),
                  [call(settings, "OpenMoreGames", "QUORIX.SettingsManager")], 34),
    ])
    main = ui("MainPage", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), children=[
        ui_text("Title", ui_rect((0.5, 1), (0.5, 1), (0, -330), (1000, 200)), "GALLERY HAVOC", 100,
                (1, 0.85, 0.3, 1)),
        ui_text("Hint", ui_rect((0.5, 1), (0.5, 1), (0, -480), (1000, 100)), "Wreck the art. Dodge the guards.", 52),
        ui_button("TapToStart", ui_rect((0.5, 0.3), (0.5, 0.3), (0, 0), (700, 180)), "TAP TO START",
                  (1.0, 0.45, 0.25, 1), [call(gm, "OnTapToStart", "GameManager")], 72),
        settings_row,
    ])
    hud = ui("InGame", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), active=False, children=[
        ui_text("LevelLabel", ui_rect((0.5, 1), (0.5, 1), (0, -110), (600, 120)), "Level ", 80),
        ui_text("Tip", ui_rect((0.5, 0), (0.5, 0), (0, 260), (1000, 90)), "Walk into the glowing zones!", 46),
    ])
    coin_bg = ui("CoinBG", ui_rect((1, 1), (1, 1), (-40, -60), (340, 120), (1, 1)),
                 [ui_image((0.1, 0.1, 0.15, 0.65), "rounded")], [
        ui("Money", ui_rect((0, 0.5), (0, 0.5), (62, 0), (92, 92)), [ui_image((1, 1, 1, 1), "coin")]),
        ui_text("MoneyText", ui_rect((0, 0), (1, 1), (60, 0), (-120, 0)), "0", 70, align="MiddleCenter"),
    ])
    burst = ui("MoneyBurst", ui_rect((0.5, 0.5), (0.5, 0.5), (0, 150), (10, 10)), children=coins)
    game_over = ui("GameOver", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), [ui_image((0.05, 0.02, 0.05, 0.6))],
                   active=False, scale=0.6, children=[
        ui("Box", ui_rect((0.5, 0.5), (0.5, 0.5), (0, 80), (860, 760)), [ui_image((0.95, 0.93, 0.9, 1), "rounded")], [
            ui_text("Title", ui_rect((0.5, 1), (0.5, 1), (0, -140), (800, 160)), "BUSTED!", 130,
                    (0.9, 0.2, 0.2, 1)),
            ui_text("Sub", ui_rect((0.5, 1), (0.5, 1), (0, -300), (800, 100)), "The guards got you.", 56,
                    (0.25, 0.25, 0.3, 1), shadow=False),
            ui_button("RetryButton", ui_rect((0.5, 0), (0.5, 0), (0, 150), (560, 170)), "RETRY",
                      (1.0, 0.45, 0.25, 1), [call(gm, "OnRestartGame", "GameManager")], 80),
        ])])
    stars = [ui("Star%d" % i, ui_rect((0.5, 1), (0.5, 1), ((i - 1) * 210, -230 if i == 1 else -270), (180, 180)),
                [ui_image((0, 0, 0, 1), "star")]) for i in range(3)]
    complete = ui("LevelComplete", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), [
        ui_image((0.02, 0.05, 0.1, 0.55)),
        {"type": "LevelComplete", "bg": ref("~/LevelComplete/BG"), "_Slider": ref("~/LevelComplete/BG/DamageBar", "Slider"),
         "stars": [ref("~/LevelComplete/BG/Star%d" % i, "Image") for i in range(3)],
         "totalDamageText": ref("~/LevelComplete/BG/DamageText", "Text"),
         "continueButton": ref("~/LevelComplete/ContinueButton")}], active=False, children=[
        ui("BG", ui_rect((0.5, 0.5), (0.5, 0.5), (0, 120), (900, 980)), [ui_image((0.97, 0.95, 0.9, 1), "rounded")],
           stars + [
            ui_text("Title", ui_rect((0.5, 1), (0.5, 1), (0, -80), (860, 130)), "LEVEL COMPLETE!", 90,
                    (0.2, 0.65, 0.35, 1)),
            ui_text("DamageLabel", ui_rect((0.5, 0.5), (0.5, 0.5), (0, -40), (800, 90)), "DAMAGE", 60,
                    (0.3, 0.3, 0.35, 1), shadow=False),
            ui_text("DamageText", ui_rect((0.5, 0.5), (0.5, 0.5), (0, -140), (800, 120)), "0", 100,
                    (0.95, 0.45, 0.2, 1)),
            ui("DamageBar", ui_rect((0.5, 0), (0.5, 0), (0, 170), (720, 60)),
               [ui_image((0.8, 0.78, 0.75, 1), "rounded"),
                {"type": "Slider", "fillRect": ref("~/LevelComplete/BG/DamageBar/Fill"), "interactable": False,
                 "minValue": 0, "maxValue": 1}],
               [ui("Fill", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), [ui_image((0.95, 0.45, 0.2, 1), "rounded")])]),
        ]),
        ui_button("ContinueButton", ui_rect((0.5, 0), (0.5, 0), (0, 330), (620, 180)), "CONTINUE",
                  (0.2, 0.7, 0.4, 1), [call(gm, "OnLevelCompleted", "GameManager"),
                                       call(gm, "OnRestartGame", "GameManager")], 80, active=False),
    ])
    canvas = obj("Canvas", components=[
        {"type": "RectTransform"},
        {"type": "Canvas"},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
         "matchWidthOrHeight": 0.5},
        {"type": "GraphicRaycaster"},
        {"type": "UIManager", "mainPagePanel": ref("~/MainPage"), "tapToStartButton": ref("~/MainPage/TapToStart"),
         "inGamePanel": ref("~/InGame"), "coinBG": ref("~/CoinBG"), "gameoverPanel": ref("~/GameOver"),
         "levelCompletePanel": ref("~/LevelComplete"), "moneyBurst": ref("~/MoneyBurst"),
         "money": ref("~/CoinBG/Money"), "moneyText": ref("~/CoinBG/MoneyText", "Text"), "moneyCounter": 0,
         "levelCounter": ref("~/InGame/LevelLabel", "Text")}],
        children=[main, hud, coin_bg, burst, game_over, complete])
    return canvas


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


# ----------------------------------------------------------------------------------------------
# Levels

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
        self.shell()
        # The shell goes first so the floor is child 0, then everything else in placement order.
        shell = self.children[-(5 if not self.gate_gap else 7):]
        rest = self.children[:-(5 if not self.gate_gap else 7)]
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


def scene():
    levels = [f().build(i == 0) for i, f in enumerate(LEVELS)]
    sounds = [
        ("Punches", "Punches1", 0.9, 1, False),
        ("PaintSplash", "PaintSplash", 1, 1, False),
        ("Exclaim", "Exclaim", 0.8, 1, False),
        ("Angry", "Angry", 0.9, 1, False),
        ("MaleLaughs", "MaleLaughs1", 1, 1, False),
        ("Catching", "Chase", 0.7, 1, True),
        # Row 6: the calm theme, silenced when the alarm starts the chase music.
        ("Theme", "Theme1", 0.55, 1, True),
        ("ComboStar", "ComboStar1", 1, 1, False),
        ("LevelComplete", "LevelComplete", 1, 1, False),
        ("GameOver", "GameOver", 1, 1, False),
        ("Fill", "Fill", 0.8, 1, False),
        ("CarStart", "CarStart", 1, 1, False),
        # Row 12: the spray hiss, stopped when the player leaves a car and at game over.
        ("Spray", "Spray", 0.8, 1, True),
        ("CarRun", "CarRun", 1, 1, True),
    ]
    audio = obj("AudioManager", components=[{
        "type": "AudioManager",
        "themes": ["Theme1", "Theme2"], "catching": ["Chase"],
        "comboStar": ["ComboStar1", "ComboStar2", "ComboStar3"],
        "punches": ["Punches1", "Punches2", "Punches3"], "maleLaughs": ["MaleLaughs1", "MaleLaughs2", "MaleLaughs3"],
        "sounds": [{"name": n, "clip": c, "volume": v, "pitch": p, "loop": l} for n, c, v, p, l in sounds],
        "soundButtons": [ref("/Canvas/MainPage/Settings/SoundOn"), ref("/Canvas/MainPage/Settings/SoundOff")],
        "vibrationButtons": [ref("/Canvas/MainPage/Settings/VibrationOn"),
                             ref("/Canvas/MainPage/Settings/VibrationOff")]}])
    objects = [
        obj("GameManager", components=[{"type": "GameManager", "levels": ref("/Levels"),
                                        "allDestinationPoints": ref("/Destinations"), "planeColor": "Floor",
                                        "thinWallColor": "ThinWall", "thickWallColor": "ThickWall"}]),
        obj("Destinations"),
        audio,
        obj("FacebookAnalytics", components=[{"type": "FacebookAnalytics"}]),
        obj("Main Camera", [0, CAMERA_OFFSET[1], 2.5 + CAMERA_OFFSET[2]], [40, 0, 0], tag="MainCamera", components=[
            {"type": "Camera", "fieldOfView": 55, "nearClip": 0.3, "farClip": 200},
            {"type": "MainCamera", "offset": CAMERA_OFFSET},
            {"type": "CameraShaker"}]),
        obj("Directional Light", [0, 20, 0], [50, -35, 0], components=[
            {"type": "Light", "intensity": 1.05, "ambient": [0.55, 0.55, 0.62, 1], "shadows": True}]),
        {"template": "ui_canvas", "name": "Canvas"},
        obj("EventSystem", components=[{"type": "EventSystem"}, {"type": "StandaloneInputModule"}]),
        obj("Levels", children=levels),
    ]
    return {"comment": "The game scene: every level is a child of Levels; GameManager shows one of them. "
                       "Generated by tools/make_content.py.", "objects": objects}


MATERIALS = {
    "Floor": {"shader": "lit", "_BaseColor": [0.93, 0.88, 0.82, 1]},
    "ThinWall": {"shader": "lit", "_Color": [0.85, 0.9, 0.96, 1]},
    "ThickWall": {"shader": "lit", "_BaseColor": [0.78, 0.84, 0.93, 1]},
    "Frame": {"shader": "lit", "_BaseColor": [0.85, 0.65, 0.35, 1]},
    "Canvas": {"shader": "lit", "_BaseColor": [0.97, 0.96, 0.9, 1]},
    "Plinth": {"shader": "lit", "_BaseColor": [0.95, 0.95, 0.97, 1]},
    "Zone": {"shader": "transparent", "_BaseColor": [1.0, 0.85, 0.3, 0.45]},
    "Arrow": {"shader": "unlit", "_BaseColor": [1.0, 0.55, 0.2, 1]},
    "Lift": {"shader": "lit", "_BaseColor": [0.75, 0.78, 0.82, 1]},
    "Door": {"shader": "lit", "_BaseColor": [0.62, 0.67, 0.74, 1]},
    "Splash": {"shader": "decal", "_BaseColor": [1, 1, 1, 1]},
    "Picture1": {"shader": "lit", "_BaseColor": [0.25, 0.45, 0.75, 1]},
    "Picture2": {"shader": "lit", "_BaseColor": [0.85, 0.55, 0.25, 1]},
    "Picture3": {"shader": "lit", "_BaseColor": [0.35, 0.65, 0.4, 1]},
    "Picture4": {"shader": "lit", "_BaseColor": [0.7, 0.3, 0.45, 1]},
    "Picture5": {"shader": "lit", "_BaseColor": [0.95, 0.85, 0.4, 1]},
    "Picture6": {"shader": "lit", "_BaseColor": [0.45, 0.35, 0.7, 1]},
    "Cloth": {"shader": "lit", "_BaseColor": [0.8, 0.2, 0.25, 1]},
    "Cloth1": {"shader": "lit", "_BaseColor": [0.8, 0.2, 0.25, 1]},
    "Cloth2": {"shader": "lit", "_BaseColor": [0.2, 0.35, 0.7, 1]},
    "Cloth3": {"shader": "lit", "_BaseColor": [0.85, 0.65, 0.2, 1]},
    "Cloth4": {"shader": "lit", "_BaseColor": [0.3, 0.6, 0.45, 1]},
    "Brick": {"shader": "lit", "_BaseColor": [0.78, 0.45, 0.32, 1]},
    "Bone": {"shader": "lit", "_BaseColor": [0.95, 0.92, 0.84, 1]},
    "Stone": {"shader": "lit", "_BaseColor": [0.45, 0.45, 0.48, 1]},
    "SprayCan": {"shader": "lit", "_BaseColor": [0.2, 0.8, 0.9, 1]},
    "Turntable": {"shader": "lit", "_BaseColor": [0.3, 0.32, 0.36, 1]},
    "Glass": {"shader": "lit", "_BaseColor": [0.55, 0.7, 0.85, 1]},
    "Tyre": {"shader": "lit", "_BaseColor": [0.12, 0.12, 0.13, 1]},
    "CarRed": {"shader": "lit", "_BaseColor": [0.85, 0.12, 0.12, 1]},
    "CarBlue": {"shader": "lit", "_BaseColor": [0.15, 0.3, 0.85, 1]},
    "CarYellow": {"shader": "lit", "_BaseColor": [0.95, 0.8, 0.15, 1]},
    "CarWhite": {"shader": "lit", "_BaseColor": [0.95, 0.95, 0.95, 1]},
    "CarGreen": {"shader": "lit", "_BaseColor": [0.15, 0.6, 0.3, 1]},
    "CarOrange": {"shader": "lit", "_BaseColor": [0.95, 0.5, 0.1, 1]},
    "CarPurple": {"shader": "lit", "_BaseColor": [0.5, 0.2, 0.7, 1]},
    "CarBlack": {"shader": "lit", "_BaseColor": [0.1, 0.1, 0.12, 1]},
    "Getaway": {"shader": "lit", "_BaseColor": [0.2, 0.2, 0.22, 1]},
    "Gate": {"shader": "lit", "_BaseColor": [0.35, 0.36, 0.4, 1]},
    "ExitSpot": {"shader": "transparent", "_BaseColor": [0.3, 1.0, 0.45, 0.5]},
    "Lamp": {"shader": "unlit", "_BaseColor": [0.4, 1.0, 0.5, 1]},
    "Waypoint": {"shader": "unlit", "_BaseColor": [0.3, 0.8, 1.0, 1]},
    "Bench": {"shader": "lit", "_BaseColor": [0.55, 0.38, 0.25, 1]},
    "Pot": {"shader": "lit", "_BaseColor": [0.7, 0.4, 0.3, 1]},
    "Leaves": {"shader": "lit", "_BaseColor": [0.25, 0.6, 0.3, 1]},
}


def dump(o):
    return json.dumps(o, indent=1) + "\n"


def outputs():
    files = {os.path.join(CONTENT, "scenes", "game.json"): dump(scene()),
             os.path.join(CONTENT, "materials.json"): dump(MATERIALS)}
    for name, fn in TEMPLATES.items():
        files[os.path.join(CONTENT, "templates", name + ".json")] = dump(fn())
    return files


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for path, text in outputs().items():
        old = open(path).read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            print("wrote", os.path.relpath(path, ROOT))
    if stale:
        print("out of date (run tools/make_content.py):", *[os.path.relpath(p, ROOT) for p in stale])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
