#include "app/screens.h"

#include "flow/GameManager.h"
#include "platform/scene/services.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layout.h"
#include "ui/UIManager.h"

namespace {

void Play(engine::World& w, double seconds, float frame) {
    double end = w.time().time + seconds;
    while (w.time().time + 1e-9 < end && !w.QuitRequested()) w.Step(frame);
}

void Frames(engine::World& w, int n, float frame) {
    for (int i = 0; i < n; ++i) w.Step(frame);
}

// Shows the game at a level and level number without keeping them in the save.
bool LoadAt(engine::World& w, int levelIndex, int levelNumber, float frame, std::string& error) {
    namespace prefs = engine::prefs;
    const bool hadIndex = prefs::HasKey("LevelManager"), hadNumber = prefs::HasKey("LevelCounter");
    const int index = prefs::GetInt("LevelManager"), number = prefs::GetInt("LevelCounter");
    prefs::SetInt("LevelManager", levelIndex);
    prefs::SetInt("LevelCounter", levelNumber);
    bool ok = w.LoadSceneNow(0);
    if (ok) Frames(w, 2, frame);  // the scene reads its progress on its first frames
    if (hadIndex) prefs::SetInt("LevelManager", index);
    else prefs::DeleteKey("LevelManager");
    if (hadNumber) prefs::SetInt("LevelCounter", number);
    else prefs::DeleteKey("LevelCounter");
    if (!ok) error = "the game scene could not be loaded";
    return ok;
}

bool Tap(engine::World& w, const char* path, std::string& error) {
    engine::GameObject* button = w.Find(path);
    if (!button) {
        error = std::string("the content has no ") + path;
        return false;
    }
    engine::LayoutUi(w);
    engine::InputEvent e;
    e.kind = engine::InputEventKind::Pointer;
    e.pointer = {engine::PointerPhase::Down, 1, engine::GetScreenCenter(*button)};
    engine::DispatchUiEvent(w, e);
    e.pointer.phase = engine::PointerPhase::Up;
    engine::DispatchUiEvent(w, e);
    return true;
}

}  // namespace

const std::vector<GameScreenInfo>& GameScreens() {
    static const std::vector<GameScreenInfo> all = {{GameScreen::Main, "main"},
                                                    {GameScreen::Hud, "hud"},
                                                    {GameScreen::HudLate, "hud-late"},
                                                    {GameScreen::GameOver, "gameover"},
                                                    {GameScreen::Complete0, "complete-0"},
                                                    {GameScreen::Complete1, "complete-1"},
                                                    {GameScreen::Complete2, "complete-2"},
                                                    {GameScreen::Complete3, "complete-3"},
                                                    {GameScreen::Pause, "pause"}};
    return all;
}

std::optional<GameScreen> GameScreenByName(const std::string& name) {
    for (const GameScreenInfo& s : GameScreens())
        if (name == s.name) return s.screen;
    return std::nullopt;
}

bool StageScreen(engine::World& w, GameScreen s, std::string& error, float frame) {
    const bool complete = s >= GameScreen::Complete0 && s <= GameScreen::Complete3;
    // Late in a long game: the last level root, shown as level 1234.
    if (s == GameScreen::HudLate && !LoadAt(w, 11, 1234, frame, error)) return false;
    // The result screens after the tutorial levels, where the damage count sets the stars.
    if (complete && !LoadAt(w, 3, 4, frame, error)) return false;
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    if (!gm || !ui) {
        error = "the game scene has no GameManager or UIManager";
        return false;
    }
    if (s == GameScreen::Main) {
        Play(w, 1, frame);
        return true;
    }
    gm->OnTapToStart();
    Play(w, 0.5, frame);
    switch (s) {
        case GameScreen::HudLate:
            // The widest money figure a long game shows, as the burst writes it.
            ui->moneyCounter = 999;
            if (ui->moneyText) ui->moneyText->SetText("999K");
            break;
        case GameScreen::GameOver:
            ui->OnGameOver();
            Play(w, 1, frame);
            break;
        case GameScreen::Complete0:
        case GameScreen::Complete1:
        case GameScreen::Complete2:
        case GameScreen::Complete3: {
            int damage = int(s) - int(GameScreen::Complete0);
            ui->damageCounter = damage;  // 1 and 2 light one and two stars, 3 all three
            ui->moneyCounter = 25 * damage;
            ui->LevelComplete();
            // Before the count starts (no star lit yet), or once the continue button is up.
            Play(w, damage == 0 ? 1.2 : 3.5, frame);
            break;
        }
        case GameScreen::Pause:
            if (!Tap(w, "/Canvas/InGame/PauseButton", error)) return false;
            Frames(w, 2, frame);  // game time stands still under the overlay
            break;
        default: break;
    }
    return true;
}
