// What the renderer needs to pose an articulated figure: which clips play, where in each clip, and
// how much each one counts. Depends on nothing.
#pragma once

#include <string_view>

namespace engine {

// One clip contributing to a pose. The views point into the controller or clip table of the
// animator that produced the sample and stay valid while that animator lives.
struct PoseSample {
    std::string_view state;  // the animator state playing the clip (empty for a clip player)
    std::string_view clip;
    float normalizedTime = 0;  // 0..1 within the clip: wrapped for looping clips, held at 1 at the end
    float weight = 0;          // the weights of one sampling sum to 1
};

}  // namespace engine
