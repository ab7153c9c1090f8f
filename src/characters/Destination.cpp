#include "characters/Destination.h"

#include "characters/Character.h"
#include "flow/GameManager.h"
#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/scene/render_components.h"

void Destination::Awake() {
    engine::Transform* parent = transform().parent();
    if (Character* character = parent ? parent->gameObject().GetComponent<Character>() : nullptr) {
        // Copy: the children stay ours, but iterate a stable list anyway.
        auto children = transform().children();
        for (engine::Transform* child : children) {
            character->destinations =
                QUORIX::Extentions::Add(character->destinations, engine::Ref<engine::Transform>(child));
            // The marker is for the level editor only.
            if (auto* marker = child->gameObject().GetComponent<engine::Renderer>()) marker->SetEnabled(false);
        }
    }

    // Out from under the character, so the waypoints stay where they were placed while it walks.
    GameManager* gm = GameManager::Instance();
    engine::Transform* holder = gm ? gm->allDestinationPoints.Get() : nullptr;
    if (!holder)
        engine::log::WarningOnce("destination-no-holder:" + gameObject().Path(),
                                 gameObject().Path() +
                                     ": no GameManager.allDestinationPoints to keep the waypoints under; "
                                     "they are moved to the scene root");
    transform().SetParent(holder, true);
}
