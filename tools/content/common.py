"""Helpers shared by every content module: object, mesh, reference and effect builders, and the
sizes every level and template agrees on.

Coordinates: metres, +Y up, +Z away from the camera (up the screen), +X right."""
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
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
