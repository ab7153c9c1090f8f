// An input timeline file (--input): read, and the input of its frames looked up as a replay
// does. A timeline the reader accepts is one a replay can run: its header is in range. Never a
// crash or an escaping exception, whatever the text.
#include <cmath>
#include <cstdlib>

#include "app/input_timeline.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::log::SetQuiet(true);
    InputTimeline timeline;
    std::string error;
    if (!timeline.Parse(havoc_fuzz::Text(data, size), "fuzz/input.json", error)) return 0;
    const InputTimeline::Header& h = timeline.header();
    if (h.attempts < 1 || !(h.maxSeconds > 0) || !std::isfinite(h.maxSeconds) || timeline.frameCount() < 0)
        std::abort();
    for (int64_t frame :
         {int64_t{0}, int64_t{1}, timeline.frameCount() / 2, timeline.frameCount(), timeline.frameCount() + 1})
        timeline.At(frame);
    return 0;
}
