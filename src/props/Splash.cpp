#include "props/Splash.h"

#include "kit/Helper.h"
#include "platform/base/log.h"

void Splash::Start() { GetStart(); }

void Splash::GetStart() {
    engine::Decal* decal = Effect.Get();
    if (!decal) {
        engine::log::WarningOnce("splash-nodecal:" + gameObject().Path(),
                                 "Splash " + gameObject().Path() + " has no Effect decal; its look is unchanged");
        return;
    }
    // A copy of its own, so this splash keeps its look when later ones choose theirs.
    std::shared_ptr<engine::Material> own =
        decal->material ? decal->material->Clone() : std::make_shared<engine::Material>();
    if (!decal->material) own->shader = "decal";

    if (!m_Texture.empty())
        own->SetTexture("_ShadowTex", m_Texture[QUORIX::Helper::RandomInt(0, static_cast<int>(m_Texture.size()))]);
    else
        engine::log::WarningOnce("splash-notex:" + gameObject().Path(),
                                 "Splash " + gameObject().Path() + " has no patterns in m_Texture");
    if (!MainColor.empty()) {
        engine::Color c = MainColor[QUORIX::Helper::RandomInt(0, static_cast<int>(MainColor.size()))];
        // The material's main colour: "_BaseColor" where the shader has it, else "_Color".
        own->SetColor(own->colors.count("_BaseColor") ? "_BaseColor" : "_Color", c);
    } else {
        engine::log::WarningOnce("splash-nocolor:" + gameObject().Path(),
                                 "Splash " + gameObject().Path() + " has no colours in MainColor");
    }
    decal->material = std::move(own);
}
