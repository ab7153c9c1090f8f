// PhaseTip: the HUD's tip says what to do now. Before the alarm (while the exit is shut) it
// shows `beforeAlarm`, once the exit stands open `afterAlarm`; when the level has ended (caught
// or escaped) the label is hidden, so it does not peek out from under the end panels. Sits on
// the tip's own label; reads GameManager by Instance.
#pragma once

#include <string>

#include "platform/core/world.h"

namespace engine {
class Text;
}

class PhaseTip : public engine::Component {
public:
    std::string beforeAlarm = "Walk into the glowing zones!";
    std::string afterAlarm = "Run to the exit!";

    void LateUpdate() override;
};
