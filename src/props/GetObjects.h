// GetObjects: an exhibit made of separate pieces (bricks or bones) that collapses piece by piece.
// DestroySkeleton gives one piece per frame a Rigidbody, so gravity takes it, with a Selection
// pulse on every fourth piece. ArrangeAllBricks / ToggleBricks are level-editing operations that
// fill and preview the collapse order; play never calls them.
#pragma once

#include <vector>

#include "platform/core/game_object.h"
#include "platform/scene/physics_components.h"

class GetObjects : public engine::Component {
public:
    // The collapse, one piece per frame; started by MuseumItem::DamageItem on the item.
    engine::Routine DestroySkeleton();

    const std::vector<engine::Ref<engine::Transform>>& bricks() const { return _allBricks; }

private:
    // Editing: every active descendant transform, sorted (stably) by |world z - (-50)|.
    void ArrangeAllBricks();
    // Editing: hide every piece, then show the first _startingBrickIndex again.
    void ToggleBricks();

    // How many pieces ToggleBricks leaves visible.
    int _startingBrickIndex = 0;
    // The pieces, in collapse order.
    std::vector<engine::Ref<engine::Transform>> _allBricks;
    // Not used, and not saved with the level.
    std::vector<engine::Ref<engine::Rigidbody>> rb;

    friend void RegisterPropsTypes();
};
