// Internal interface the window backends fill; not included outside this folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace engine {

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
