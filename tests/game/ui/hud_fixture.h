// Shared set-up of the HUD and kit UI tests: a headless world on a fresh in-memory preferences
// store with the game's types registered, and small helpers that build UI elements in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/GameSettings.h"
#include "game_library.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/scene/services.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace hud_test {

class Fixture : public ::testing::Test {
protected:
    explicit Fixture(std::string contentDir = havoc_test::ContentDir()) {
        engine::StartPlatform({true, ""});
        engine::log::ResetOnce();
        QUORIX::GameSettings::ResetForTests();
        // Named here so the UI toolkit's registration is linked in (the game library only refers
        // to it weakly).
        engine::RegisterUiTypes();
        RegisterGameTypes();
        w = std::make_unique<havoc_test::TestWorld>(std::move(contentDir));
        engine::InstallEngineSystems(**w);
    }
    ~Fixture() override { QUORIX::GameSettings::ResetForTests(); }

    engine::World& world() { return **w; }

    // A new object with a UI rectangle (under `parent` when given).
    engine::GameObject* UiObject(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
        engine::GameObject* go = world().CreateObject(name, parent ? &parent->transform() : nullptr);
        if (!active) go->SetActive(false);
        go->AddComponent<engine::RectTransform>();
        return go;
    }
    engine::Text* Label(const std::string& name, engine::GameObject* parent = nullptr) {
        return UiObject(name, parent)->AddComponent<engine::Text>();
    }
    // A UI root with a scaler of the given reference resolution.
    engine::GameObject* CanvasRoot(const std::string& name, engine::Vec2 reference = {1080, 1920}) {
        engine::GameObject* go = UiObject(name);
        go->AddComponent<engine::Canvas>();
        go->AddComponent<engine::CanvasScaler>()->referenceResolution = reference;
        return go;
    }
    // Clip names started since the last call.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (auto& e : engine::AudioDeviceInstance().Events())
            if (e.type == engine::AudioEventType::Play) out.push_back(e.clipName);
        engine::AudioDeviceInstance().ClearEvents();
        return out;
    }
    // Active objects named `name`.
    int CountActive(const std::string& name) {
        int n = 0;
        for (auto* t : world().FindObjectsOfType<engine::RectTransform>())
            n += t->gameObject().name == name && t->gameObject().IsAlive();
        return n;
    }

    engine::LogCapture log;
    std::unique_ptr<havoc_test::TestWorld> w;
};

}  // namespace hud_test
