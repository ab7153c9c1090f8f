// A window with no display: keeps a size, hands back injected events and counts presents, so the
// game loop and its tests run unchanged on machines without X or Wayland.
#include <algorithm>

#include "platform/window/window_backend.h"

namespace engine {
namespace {

// Injected events and posted touches wait in pending_ until the next Poll, which applies them to
// the window's flags and size and then returns them; the setters and Resize act at once.
class HeadlessWindow final : public WindowBackend {
public:
    bool Open(const WindowDef& def, std::string&) override {
        // Sizes below 1 are raised, so a 0x720 request opens as 1x720.
        size_ = {std::max(1, def.width), std::max(1, def.height)};
        fullscreen_ = def.fullscreen;
        return true;
    }
    bool IsHeadless() const override { return true; }
    const GlInfo& Gl() const override { return gl_; }
    const std::vector<WindowEvent>& Poll() override {
        // Swapping reuses both buffers. The returned reference shows this batch only until the
        // next Poll, and events injected after this point wait for that call.
        polled_.swap(pending_);
        pending_.clear();
        for (const auto& e : polled_) {
            // Only the first press toggles, so a held F11 does not flip the mode with each repeat.
            if (e.type == WindowEventType::KeyDown && e.key == "F11" && !e.repeat) fullscreen_ = !fullscreen_;
            if (e.type == WindowEventType::Minimised) minimised_ = true;
            if (e.type == WindowEventType::Restored) minimised_ = false;
            if (e.type == WindowEventType::FocusLost) focused_ = false;
            if (e.type == WindowEventType::FocusGained) focused_ = true;
            // A Resized event without a positive width and height leaves the size alone but is
            // still returned to the caller.
            if (e.type == WindowEventType::Resized && e.width > 0 && e.height > 0) size_ = {e.width, e.height};
        }
        return polled_;
    }
    void Swap() override { ++swaps_; }
    PixelSize Drawable() const override { return size_; }
    PixelSize WindowSize() const override { return size_; }
    void SetFullscreen(bool on) override { fullscreen_ = on; }
    bool Fullscreen() const override { return fullscreen_; }
    bool Minimised() const override { return minimised_; }
    bool Focused() const override { return focused_; }
    void SetTitle(const std::string&) override {}
    void Rumble(float, float, int) override { ++rumbles_; }
    // Queued as given: a pointer id set here does not pass through fingers_.
    void Inject(const WindowEvent& e) override { pending_.push_back(e); }
    bool PostTouch(WindowEventType type, std::int64_t finger, Vec2 pixels) override {
        int id = fingers_.Of(0, finger, type == WindowEventType::PointerDown);
        if (id < 0) return true;  // queued, and dropped as a finger that is not down
        // The id was fetched before the finger is lifted, so the release event still carries the
        // id its press had.
        if (type == WindowEventType::PointerUp) fingers_.Lift(0, finger);
        WindowEvent e;
        e.type = type;
        e.pointerId = id;
        e.isTouch = true;
        e.button = 1;
        e.position = pixels;
        pending_.push_back(e);
        return true;
    }
    void Resize(int w, int h) override {
        // Takes effect immediately and queues no Resized event; a size with a zero or negative
        // side is ignored.
        if (w > 0 && h > 0) size_ = {w, h};
    }
    int Swaps() const override { return swaps_; }
    int Rumbles() const override { return rumbles_; }

private:
    GlInfo gl_;
    PixelSize size_;
    bool fullscreen_ = false, minimised_ = false, focused_ = true;
    int swaps_ = 0, rumbles_ = 0;
    std::vector<WindowEvent> pending_, polled_;
    FingerIds fingers_;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeHeadlessWindowBackend() { return std::make_unique<HeadlessWindow>(); }

}  // namespace engine
