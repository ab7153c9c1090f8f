// Internal interface the window backends fill; not included outside this folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/window.h"

namespace engine {

// Touch fingers to pointer ids: a finger that goes down takes the lowest free id from 1 (the
// mouse is 0) and keeps it until it lifts. Moves and lifts of a finger that is not down (its
// press was never seen, or it lifted already) have no id and are dropped.
class FingerIds {
public:
    // The finger's pointer id; -1 for a finger that is not down (unless `press`).
    int Of(std::int64_t device, std::int64_t finger, bool press) {
        auto key = std::make_pair(device, finger);
        auto it = ids_.find(key);
        if (it != ids_.end()) return it->second;
        if (!press) return -1;
        int id = 1;
        for (bool taken = true; taken;) {
            taken = false;
            for (auto& [f, p] : ids_)
                if (p == id) {
                    taken = true;
                    ++id;
                    break;
                }
        }
        ids_[key] = id;
        return id;
    }
    void Lift(std::int64_t device, std::int64_t finger) { ids_.erase(std::make_pair(device, finger)); }
    void Clear() { ids_.clear(); }
    size_t Down() const { return ids_.size(); }

private:
    std::map<std::pair<std::int64_t, std::int64_t>, int> ids_;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual bool Open(const WindowDef& def, std::string& error) = 0;
    virtual bool IsHeadless() const = 0;
    virtual const GlInfo& Gl() const = 0;
    virtual const std::vector<WindowEvent>& Poll() = 0;
    virtual void Swap() = 0;
    virtual PixelSize Drawable() const = 0;
    virtual PixelSize WindowSize() const = 0;
    virtual void SetFullscreen(bool on) = 0;
    virtual bool Fullscreen() const = 0;
    virtual bool Minimised() const = 0;
    virtual bool Focused() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Rumble(float low, float high, int ms) = 0;
    virtual void Wait(int /*ms*/) {}
    virtual bool PostTouch(WindowEventType type, std::int64_t finger, Vec2 pixels) = 0;
    virtual void Inject(const WindowEvent&) {}
    virtual void Resize(int, int) {}
    virtual int Swaps() const { return 0; }
    virtual int Rumbles() const { return 0; }
    bool quitSeen = false;
    std::function<void(const void*)> nativeHandler;
};

std::unique_ptr<WindowBackend> MakeSdlWindowBackend();
std::unique_ptr<WindowBackend> MakeHeadlessWindowBackend();

}  // namespace engine
