// Declares the props subsystem's component types (and the kit's ObjectBrush) with their content
// fields and the operations that content and callbacks call by name.
#include "kit/ObjectBrush.h"
#include "game_library.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "props/CarSpray.h"
#include "props/ClearParticle.h"
#include "props/DamageItems.h"
#include "props/GetObjects.h"
#include "props/MuseumItem.h"
#include "props/Painting.h"
#include "props/SlamEffect.h"
#include "props/Splash.h"

// Several of these strings are also used by code that calls by name, so they must change together
// with their callers.
void RegisterPropsTypes() {
    auto& r = engine::Registry::Get();
    // This class is abstract, so no object of exactly this type can exist, and it alone is
    // registered with false. Painting, MuseumItem and CarSpray name it as their base instead of
    // listing its fields again. MuseumItem's delayed call depends on the operation name
    // "OnDamagerItem".
    r.Type<DamageItems>("DamageItems", false)
        .Field("arrow", &DamageItems::arrow)
        .Field("damageTrigger", &DamageItems::damageTrigger)
        .Field("damgePos", &DamageItems::damgePos)
        .Op("OnDamagerItem", &DamageItems::OnDamagerItem);
    r.Type<Painting>("Painting")
        .Base<DamageItems>()
        .Field("splashPrefab", &Painting::splashPrefab)
        .Op("SpawnSplash", &Painting::SpawnSplash);
    // "DamageItem" is the name that the stone's tween calls on arrival.
    r.Type<MuseumItem>("MuseumItem")
        .Base<DamageItems>()
        .Field("stoneDestination", &MuseumItem::stoneDestination)
        .Field("isDestoy", &MuseumItem::isDestoy)
        .Field("smokeEffect", &MuseumItem::smokeEffect)
        .Op("DamageItem", &MuseumItem::DamageItem);
    // No operation of its own is declared; the damage callback is the one from DamageItems.
    r.Type<CarSpray>("CarSpray")
        .Base<DamageItems>()
        .Field("isRotate", &CarSpray::isRotate)
        .Field("sprayColor", &CarSpray::sprayColor);

    // The private members can be bound because GetObjects makes this function a friend. _allBricks
    // has to be a content field: play does not build the list, so the collapse order must come
    // with the level.
    r.Type<GetObjects>("GetObjects")
        .Field("_startingBrickIndex", &GetObjects::_startingBrickIndex)
        .Field("_allBricks", &GetObjects::_allBricks)
        .Op("DestroySkeleton", &GetObjects::DestroySkeleton)
        .Op("ArrangeAllBricks", &GetObjects::ArrangeAllBricks)
        .Op("ToggleBricks", &GetObjects::ToggleBricks);
    // Content that sets isSlam to true from the outset keeps the effect from ever spawning.
    r.Type<SlamEffect>("SlamEffect").Field("slamEffect", &SlamEffect::slamEffect).Field("isSlam", &SlamEffect::isSlam);
    // There is nothing to set, since the lifetime is fixed in the code.
    r.Type<ClearParticle>("ClearParticle");
    // Calling GetStart again picks a new pattern and colour on a fresh material copy.
    r.Type<Splash>("Splash")
        .Field("Effect", &Splash::Effect)
        .Field("MainColor", &Splash::MainColor)
        .Field("m_Texture", &Splash::m_Texture)
        .Field("Particle", &Splash::Particle)
        .Op("GetStart", &Splash::GetStart);

    // The registered name joins namespace and class with a dot, unlike the C++ spelling.
    r.Type<QUORIX::ObjectBrush>("QUORIX.ObjectBrush")
        .Field("MousePosition", &QUORIX::ObjectBrush::MousePosition)
        .Field("_parent", &QUORIX::ObjectBrush::_parent)
        .Field("_scale", &QUORIX::ObjectBrush::_scale)
        .Field("_brushColor", &QUORIX::ObjectBrush::_brushColor)
        .Field("_brushSize", &QUORIX::ObjectBrush::_brushSize)
        .Field("_prefabs", &QUORIX::ObjectBrush::_prefabs);
}
