"""The UI canvas (the ui_canvas template): its rect, text, image and button builders, and the
layout of the main page, the HUD and the result panels."""
from .common import obj, ref
from .text import tr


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


def rounded(radius):
    """Image fields of a rounded box whose corners have `radius` canvas units: the built-in rounded
    picture nine-sliced, so its corners stay round (and sharp) on any box and any screen."""
    return {"sprite": "rounded", "imageType": "Sliced", "pixelsPerUnitMultiplier": round(20.0 / radius, 4)}


def ui_box(colour, radius, raycast=False):
    return ui_image(colour, raycast=raycast, **rounded(radius))


def ui_button(name, rect, label, colour, calls, label_size=56, radius=None, active=None, icon=None):
    kids = []
    if icon:
        kids.append(ui(icon[0], ui_rect((0.5, 0.5), (0.5, 0.5), (0, 0), icon[2]),
                       [ui_image((1, 1, 1, 1), icon[1])]))
    if label:
        kids.append(ui_text("Label", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), label, label_size))
    # Corners a third of the button's height unless asked otherwise.
    r = radius if radius is not None else rect["sizeDelta"][1] / 3.0
    return ui(name, rect, [ui_box(colour, r, raycast=True), {"type": "Button", "onClick": calls}],
              kids, active=active)


def level_label():
    label = ui_text("LevelLabel", ui_rect((0, 1), (0, 1), (190, -120), (480, 110), (0, 0.5)), "Level ", 72,
                    align="MiddleLeft")
    label["components"][1].update({"bestFit": True, "bestFitMinSize": 36, "bestFitMaxSize": 72})
    return label


def tip():
    """The tip under the play area: what to do before the alarm, and after it (PhaseTip)."""
    label = ui_text("Tip", ui_rect((0.5, 0), (0.5, 0), (0, 260), (1000, 90)), tr("hud.tip"), 46)
    label["components"].append({"type": "PhaseTip", "beforeAlarm": tr("hud.tip"), "afterAlarm": tr("hud.run")})
    return label


def call(target, operation, component=None, argument=None):
    c = {"target": ref(target), "operation": operation}
    if component:
        c["component"] = component
    if argument is not None:
        c["argument"] = argument
    return c


CONFETTI_COLOURS = [(1.0, 0.3, 0.35, 1), (1.0, 0.8, 0.2, 1), (0.3, 0.8, 0.45, 1), (0.3, 0.6, 1.0, 1),
                    (0.85, 0.4, 0.95, 1), (1.0, 0.55, 0.15, 1), (1, 1, 1, 1)]


def confetti():
    """Paper pieces over the result screen: the Confetti component throws its children up from
    the bottom edge when the panel shows (pieces anchored at the middle, placed by the component)."""
    pieces = [ui("Piece%d" % i, ui_rect((0.5, 0.5), (0.5, 0.5), (0, 0), (20 + (i % 3) * 6, 30 + (i % 2) * 10)),
                 [ui_image(CONFETTI_COLOURS[(i * 3) % len(CONFETTI_COLOURS)])], active=False) for i in range(40)]
    return ui("Confetti", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), [{"type": "Confetti", "seed": 7, "launchSpeed": 2900}], pieces)


def t_ui():
    gm = "/GameManager"
    audio = "/AudioManager"
    settings = "~/MainPage/Settings"
    coins = [ui("Coin%d" % i, ui_rect((0.5, 0.5), (0.5, 0.5), (0, 0), (84, 84)),
                [ui_image((1, 1, 1, 1), "coin")], scale=0) for i in range(8)]
    on, off = (0.25, 0.7, 0.45, 1), (0.55, 0.55, 0.6, 1)

    def row_button(name, x, y, width, label, colour, calls, size=38, active=None):
        return ui_button(name, ui_rect((0.5, 1), (0.5, 1), (x, y), (width, 110)), label, colour, calls, size,
                         active=active)

    # Two rows centred on the page: the sound and vibration switches (each an on/off pair in one
    # place, saying what it switches and how it stands), and the links under them.
    settings_row = ui("Settings", ui_rect((0.5, 0), (0.5, 0), (0, 170), (1000, 260)),
                      [{"type": "QUORIX.SettingsManager"}], [
        row_button("SoundOn", -235, -60, 450, tr("switch.sound.on"), on, [call(audio, "MuteToggle", "AudioManager", False)]),
        row_button("SoundOff", -235, -60, 450, tr("switch.sound.off"), off, [call(audio, "MuteToggle", "AudioManager", True)],
                   active=False),
        row_button("VibrationOn", 235, -60, 450, tr("switch.vibration.on"), on,
                   [call(audio, "VibrateToggle", "AudioManager", False)]),
        row_button("VibrationOff", 235, -60, 450, tr("switch.vibration.off"), off,
                   [call(audio, "VibrateToggle", "AudioManager", True)], active=False),
        row_button("Privacy", -315, -195, 290, tr("main.privacy"), (0.3, 0.45, 0.8, 1),
                   [call(settings, "OpenPrivacyPolicy", "QUORIX.SettingsManager")], size=34),
        row_button("RateUs", 0, -195, 290, tr("main.rate_us"), (0.95, 0.6, 0.2, 1),
                   [call(settings, "OpenAppURL", "QUORIX.SettingsManager")], size=34),
        row_button("MoreGames", 315, -195, 290, tr("main.more_games"), (0.75, 0.35, 0.8, 1),
                   [call(settings, "OpenMoreGames", "QUORIX.SettingsManager")], size=34),
    ])
    # A tap anywhere on the main page starts play: a clear area under everything else on the page
    # (the settings row keeps its taps) that starts when the finger lifts, however long it was
    # down. It is no button: keys and the gamepad reach the pulsing prompt instead.
    tap_area = ui("TapArea", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)),
                  [ui_image((0, 0, 0, 0), raycast=True),
                   {"type": "EventTrigger", "onPointerUp": [call(gm, "OnTapToStart", "GameManager")]}])
    main = ui("MainPage", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), children=[
        tap_area,
        ui_text("Title", ui_rect((0.5, 1), (0.5, 1), (0, -330), (1000, 180)), tr("main.title"), 100,
                (1, 0.85, 0.3, 1)),
        ui_text("Hint", ui_rect((0.5, 1), (0.5, 1), (0, -480), (1000, 90)), tr("main.hint"), 48),
        # Above the settings rows on every screen, from the squat tablet to the tall phones.
        ui_button("TapToStart", ui_rect((0.5, 0), (0.5, 0), (0, 400), (680, 160)), tr("main.start"),
                  (1.0, 0.45, 0.25, 1), [call(gm, "OnTapToStart", "GameManager")], 72),
        settings_row,
    ])
    hud = ui("InGame", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), active=False, children=[
        # The top row: the pause button in the corner, the level beside it, the money box on the
        # right; a long level number shrinks to fit rather than run under the money box.
        level_label(),
        tip(),
        # Points the way to the open exit from the screen edge while the exit is out of view
        # (placed and turned by the exit's ExitMarker).
        ui("ExitArrow", ui_rect((0.5, 0.5), (0.5, 0.5), (0, 0), (120, 120)), [ui_image((0.35, 1.0, 0.5, 1), "arrow")],
           active=False),
    ])
    # The figure keeps clear of the box's rounded right end, "999K" included.
    coin_bg = ui("CoinBG", ui_rect((1, 1), (1, 1), (-40, -60), (360, 120), (1, 1)),
                 [ui_box((0.1, 0.1, 0.15, 0.65), 60)], [
        ui("Money", ui_rect((0, 0.5), (0, 0.5), (62, 0), (92, 92)), [ui_image((1, 1, 1, 1), "coin")]),
        ui_text("MoneyText", ui_rect((0, 0), (1, 1), (48, 0), (-144, 0)), "0", 70, align="MiddleCenter"),
    ])
    burst = ui("MoneyBurst", ui_rect((0.5, 0.5), (0.5, 0.5), (0, 150), (10, 10)), children=coins)
    # The result panels cover the HUD: presses and the key focus stay on their own buttons.
    game_over = ui("GameOver", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), [ui_image((0.05, 0.02, 0.05, 0.6), raycast=True)],
                   active=False, scale=0.6, children=[
        ui("Box", ui_rect((0.5, 0.5), (0.5, 0.5), (0, 80), (860, 760)), [ui_box((0.95, 0.93, 0.9, 1), 56)], [
            ui_text("Title", ui_rect((0.5, 1), (0.5, 1), (0, -140), (800, 160)), tr("busted.title"), 130,
                    (0.9, 0.2, 0.2, 1)),
            ui_text("Sub", ui_rect((0.5, 1), (0.5, 1), (0, -300), (800, 100)), tr("busted.sub"), 56,
                    (0.25, 0.25, 0.3, 1), shadow=False),
            ui_button("RetryButton", ui_rect((0.5, 0), (0.5, 0), (0, 150), (560, 170)), tr("busted.retry"),
                      (1.0, 0.45, 0.25, 1), [call(gm, "OnRestartGame", "GameManager")], 80),
        ])])
    # The result screen tints its stars black (unlit) or white (lit): on the tint ramp that is a dim
    # grey shape or the gold star as painted.
    star_ramp = {"useTintRamp": True, "rampDark": [0.42, 0.38, 0.36, 0.4], "rampBright": [1, 1, 1, 1]}
    stars = [ui("Star%d" % i, ui_rect((0.5, 1), (0.5, 1), ((i - 1) * 210, -245 if i == 1 else -285), (180, 180)),
                [ui_image((0, 0, 0, 1), "star_gold", **star_ramp)]) for i in range(3)]
    complete = ui("LevelComplete", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), [
        ui_image((0.02, 0.05, 0.1, 0.55), raycast=True),
        {"type": "LevelComplete", "bg": ref("~/LevelComplete/BG"), "_Slider": ref("~/LevelComplete/BG/DamageBar", "Slider"),
         "stars": [ref("~/LevelComplete/BG/Star%d" % i, "Image") for i in range(3)],
         "totalDamageText": ref("~/LevelComplete/BG/DamageText", "Text"),
         "continueButton": ref("~/LevelComplete/ContinueButton")}], active=False, children=[
        ui("BG", ui_rect((0.5, 0.5), (0.5, 0.5), (0, 120), (900, 980)), [ui_box((0.97, 0.95, 0.9, 1), 60)],
           stars + [
            ui_text("Title", ui_rect((0.5, 1), (0.5, 1), (0, -80), (860, 130)), tr("complete.title"), 80,
                    (0.2, 0.65, 0.35, 1)),
            ui_text("DamageLabel", ui_rect((0.5, 0.5), (0.5, 0.5), (0, -40), (800, 90)), tr("complete.damage"), 60,
                    (0.3, 0.3, 0.35, 1), shadow=False),
            ui_text("DamageText", ui_rect((0.5, 0.5), (0.5, 0.5), (0, -150), (800, 120)), "0", 100,
                    (0.95, 0.45, 0.2, 1)),
            ui("DamageBar", ui_rect((0.5, 0), (0.5, 0), (0, 170), (720, 60)),
               [ui_box((0.8, 0.78, 0.75, 1), 30),
                {"type": "Slider", "fillRect": ref("~/LevelComplete/BG/DamageBar/Fill"), "interactable": False,
                 "minValue": 0, "maxValue": 1}],
               [ui("Fill", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), [ui_box((0.95, 0.45, 0.2, 1), 30)])]),
        ]),
        confetti(),
        ui_button("ContinueButton", ui_rect((0.5, 0.5), (0.5, 0.5), (0, -490), (620, 160)), tr("complete.continue"),
                  (0.2, 0.7, 0.4, 1), [call(gm, "OnLevelCompleted", "GameManager"),
                                       call(gm, "OnRestartGame", "GameManager")], 80, active=False),
    ])
    hud_pause = ui_button("PauseButton", ui_rect((0, 1), (0, 1), (40, -60), (120, 120), (0, 1)), None,
                          (0.1, 0.1, 0.15, 0.65), [call("~", "Pause", "PauseMenu")],
                          icon=("Icon", "pause", (64, 64)))
    hud["children"].append(hud_pause)
    pause = pause_overlay()
    # The frame-time and frame-rate counters, top left: hidden unless --show-fps or developer
    # mode switches them on.
    def counter(name, rect, text, component):
        label = ui_text(name, rect, text, 38, (1, 1, 1, 1), align="UpperLeft")
        return ui(name, rect, label["components"][1:] + [component], active=False)
    frame_time = counter("FrameTime", ui_rect((0, 1), (0, 1), (30, -200), (520, 110), (0, 1)),
                         "0.0 ms (0 fps \nTime: 00.00)",
                         {"type": "PerformanceCounter", "frameRateText": ref("~/FrameTime", "Text")})
    fps = counter("FPS", ui_rect((0, 1), (0, 1), (30, -320), (320, 60), (0, 1)), "0 FPS",
                  {"type": "QUORIX.FPSCounter"})
    canvas = obj("Canvas", components=[
        {"type": "RectTransform"},
        {"type": "Canvas"},
        # The play area is portrait on every screen (a landscape window shows a portrait part), so
        # matching the width scales the UI with the short side: 1080 units across, 1440 (a tablet)
        # to 2340 (a tall phone) down.
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
         "matchWidthOrHeight": 0},
        {"type": "GraphicRaycaster"},
        {"type": "UIManager", "mainPagePanel": ref("~/MainPage"), "tapToStartButton": ref("~/MainPage/TapToStart"),
         "inGamePanel": ref("~/InGame"), "coinBG": ref("~/CoinBG"), "gameoverPanel": ref("~/GameOver"),
         "levelCompletePanel": ref("~/LevelComplete"), "moneyBurst": ref("~/MoneyBurst"),
         "money": ref("~/CoinBG/Money"), "moneyText": ref("~/CoinBG/MoneyText", "Text"), "moneyCounter": 0,
         "levelCounter": ref("~/InGame/LevelLabel", "Text")},
        {"type": "PauseMenu", "panel": ref("~/Pause"),
         "soundButtons": [ref("~/Pause/Box/SoundOn"), ref("~/Pause/Box/SoundOff")],
         "vibrationButtons": [ref("~/Pause/Box/VibrationOn"), ref("~/Pause/Box/VibrationOff")]}],
        children=[main, hud, coin_bg, burst, game_over, complete, frame_time, fps, pause])
    return canvas


def pause_overlay():
    """The pause overlay: over everything, it dims the game and takes every press that misses its
    buttons. Resume, then the sound and the vibration switch (each an on/off pair in one place,
    shown by the PauseMenu as the switch stands)."""
    audio = "/AudioManager"
    on, off = (0.25, 0.7, 0.45, 1), (0.55, 0.55, 0.6, 1)

    def switch(name, y, key, operation):
        return [
            ui_button(name + "On", ui_rect((0.5, 1), (0.5, 1), (0, y), (600, 130)), tr(key + ".on"), on,
                      [call(audio, operation, "AudioManager", False)], 52),
            ui_button(name + "Off", ui_rect((0.5, 1), (0.5, 1), (0, y), (600, 130)), tr(key + ".off"), off,
                      [call(audio, operation, "AudioManager", True)], 52, active=False),
        ]

    return ui("Pause", ui_rect((0, 0), (1, 1), (0, 0), (0, 0)), [ui_image((0.03, 0.03, 0.06, 0.7), raycast=True)],
              active=False, children=[
        ui("Box", ui_rect((0.5, 0.5), (0.5, 0.5), (0, 0), (760, 860)), [ui_box((0.95, 0.93, 0.9, 1), 56)], [
            ui_text("Title", ui_rect((0.5, 1), (0.5, 1), (0, -120), (700, 150)), tr("pause.title"), 110,
                    (0.2, 0.22, 0.3, 1), shadow=False),
            ui_button("ResumeButton", ui_rect((0.5, 1), (0.5, 1), (0, -310), (600, 160)), tr("pause.resume"),
                      (1.0, 0.45, 0.25, 1), [call("~", "Resume", "PauseMenu")], 72),
        ] + switch("Sound", -500, "switch.sound", "MuteToggle") + switch("Vibration", -670, "switch.vibration", "VibrateToggle")),
    ])
