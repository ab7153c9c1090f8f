"""The string table: every text a player reads, by key, in English and Spanish. The UI names
texts by key (tr("main.start") in place of a string); the game looks them up in
content/text/strings.json in the player's language. Keys stay stable once shipped: saved
screenshots, tests and translations name them. "{n}" is a placeholder the game fills.
"""
import json

LANGUAGES = ["en", "es"]

STRINGS = {
    # Main page.
    "main.title": ("GALLERY HAVOC", "GALLERY HAVOC"),
    "main.hint": ("Wreck the art. Dodge the guards.", "Rompe el arte. Burla a la guardia."),
    "main.start": ("TAP TO START", "TOCA Y JUEGA"),
    "main.privacy": ("PRIVACY", "PRIVACIDAD"),
    "main.rate_us": ("RATE US", "VALÓRANOS"),
    "main.more_games": ("MORE GAMES", "MÁS JUEGOS"),
    # In play.
    "hud.level": ("Level {n}", "Nivel {n}"),
    "hud.tip": ("Walk into the glowing zones!", "¡Entra en las zonas brillantes!"),
    "hud.run": ("Run to the exit!", "¡Corre a la salida!"),
    # Caught.
    "busted.title": ("BUSTED!", "¡PILLADO!"),
    "busted.sub": ("The guards got you.", "Te pilló la guardia."),
    "busted.retry": ("RETRY", "OTRA VEZ"),
    # Level complete.
    "complete.title": ("LEVEL COMPLETE!", "¡NIVEL SUPERADO!"),
    "complete.damage": ("DAMAGE", "DESTROZOS"),
    "complete.continue": ("CONTINUE", "CONTINUAR"),
    # Pause overlay.
    "pause.title": ("PAUSED", "PAUSA"),
    "pause.resume": ("RESUME", "SEGUIR"),
    # The sound and vibration switches, where they show their state.
    "switch.sound.on": ("SOUND: ON", "SONIDO: SÍ"),
    "switch.sound.off": ("SOUND: OFF", "SONIDO: NO"),
    "switch.vibration.on": ("VIBRATION: ON", "VIBRACIÓN: SÍ"),
    "switch.vibration.off": ("VIBRATION: OFF", "VIBRACIÓN: NO"),
}


# Texts the game's code asks the table for (the rest are named by the content).
CODE_KEYS = {"hud.level"}

_used = set()


def tr(key):
    """A text field's value that names `key` in the string table."""
    if key not in STRINGS:
        raise KeyError("no text %r in tools/content/text.py" % key)
    _used.add(key)
    return {"key": key}


def table():
    return {"languages": LANGUAGES,
            "strings": {key: dict(zip(LANGUAGES, texts)) for key, texts in sorted(STRINGS.items())}}


def dump_table():
    unused = sorted(set(STRINGS) - _used - CODE_KEYS)
    if unused:
        raise ValueError("texts nothing shows (drop them or name them in CODE_KEYS): " + ", ".join(unused))
    # Accented letters as they are, so translators read the file as they wrote it.
    return json.dumps(table(), indent=1, ensure_ascii=False) + "\n"
