// The input timeline: the bot's (or a person's) input frame by frame, saved as JSON with the
// options it was recorded under ("format": "havoc-input"), and played back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bot.h"
#include "platform/input/input_event.h"

// An input timeline: the bot's (or a person's) input frame by frame, saved as JSON with the
// options it was recorded under, and played back.
class InputTimeline {
public:
    struct Header {
        uint64_t seed = 1;
        int attempts = 1;
        std::optional<int> levelIndex;
        double maxSeconds = 180;
        std::string autoplay;
        // The screen the taps' positions are on (pixels); a replay on another screen scales them.
        float screenWidth = 1080, screenHeight = 1920;
    };

    void Record(int64_t frame, const BotInput& in);
    bool Save(const std::string& path, const Header& header, std::string& error) const;
    bool Load(const std::string& path, std::string& error);
    // Reads a timeline from its text; `path` names it in messages.
    bool Parse(std::string_view text, const std::string& path, std::string& error);
    // The input of a frame (zero axes and no taps beyond the end).
    BotInput At(int64_t frame) const;
    const Header& header() const { return header_; }
    int64_t frameCount() const { return frames_; }

private:
    struct AxisChange {
        int64_t frame;
        float h, v;
    };
    struct Tap {
        int64_t frame;
        engine::PointerEvent event;
    };
    Header header_;
    std::vector<AxisChange> axes_;
    std::vector<Tap> taps_;
    int64_t frames_ = 0;
    float lastH_ = 0, lastV_ = 0;
    bool any_ = false;
};
