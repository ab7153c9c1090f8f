// Backend choice and the thin facade over it.
#include "platform/window/window.h"

#include <cstdlib>

#include "platform/base/log.h"
#include "platform/window/window_backend.h"

namespace engine {

// Opening a window picks one of two backends, SDL or headless, and the window's later calls are
// forwarded to it. The pointer backend_ doubles as the open state: Open fills it, Close empties
// it, and the methods that need a backend test it first, so a closed window ignores commands and
// answers with neutral values. Events travel from the backend's Poll through PollEvents, which
// notes a quit on the way to the game. The native event handler is stored outside the backend so
// that it survives a reopen.
const char* WindowEventTypeName(WindowEventType type) {
    switch (type) {
        case WindowEventType::PointerDown: return "PointerDown";
        case WindowEventType::PointerMove: return "PointerMove";
        case WindowEventType::PointerUp: return "PointerUp";
        case WindowEventType::KeyDown: return "KeyDown";
        case WindowEventType::KeyUp: return "KeyUp";
        case WindowEventType::TextInput: return "TextInput";
        case WindowEventType::GamepadAxis: return "GamepadAxis";
        case WindowEventType::GamepadButtonDown: return "GamepadButtonDown";
        case WindowEventType::GamepadButtonUp: return "GamepadButtonUp";
        case WindowEventType::GamepadAdded: return "GamepadAdded";
        case WindowEventType::GamepadRemoved: return "GamepadRemoved";
        case WindowEventType::FocusLost: return "FocusLost";
        case WindowEventType::FocusGained: return "FocusGained";
        case WindowEventType::Minimised: return "Minimised";
        case WindowEventType::Restored: return "Restored";
        case WindowEventType::Resized: return "Resized";
        case WindowEventType::Quit: return "Quit";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case, compilers can warn when a new enumerator lacks a name here.
    return "Unknown";
}

// Reads the environment without connecting to anything, so Open must still cope with a display
// that is named but unusable.
bool DisplayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset: DISPLAY="" with
    // WAYLAND_DISPLAY="wayland-0" gives true through the second half alone.
    return (x && *x) || (w && *w);
}

Window::Window() = default;
Window::~Window() { Close(); }

bool Window::Open(const WindowDef& def) {
    // The old backend goes before the new one is made, so two never coexist and an earlier quit is
    // forgotten with it.
    Close();
    error_.clear();
    if (def.mode == WindowMode::Headless) {
        backend_ = MakeHeadlessWindowBackend();
        return backend_->Open(def, error_);
    }
    // Real skips this check and lets SDL report the failure.
    if (def.mode == WindowMode::Auto && !DisplayAvailable()) {
        log::Warning("No display found (DISPLAY and WAYLAND_DISPLAY are unset): running headless, nothing is shown");
        backend_ = MakeHeadlessWindowBackend();
        return backend_->Open(def, error_);
    }
    // Kept in a local until it has opened, so a failed attempt never makes IsOpen true.
    auto sdl = MakeSdlWindowBackend();
    if (sdl->Open(def, error_)) {
        backend_ = std::move(sdl);
        backend_->nativeHandler = nativeHandler_;
        return true;
    }
    // A display that exists but has no usable GL is a hard error even in Auto: the game
    // would otherwise run invisibly on a machine where the player expects a window.
    bool glProblem = error_.find("OpenGL") != std::string::npos;
    // The decision rests on the wording of the backend's error text: rewording a message that
    // contains "OpenGL" changes whether Auto falls back.
    if (def.mode == WindowMode::Auto && !glProblem) {
        log::Warning("Could not open a window (" + error_ + "): running headless, nothing is shown");
        // Already logged, so it is cleared to keep a successful fallback from reporting an error.
        error_.clear();
        backend_ = MakeHeadlessWindowBackend();
        return backend_->Open(def, error_);
    }
    return false;
}

void Window::Close() { backend_.reset(); }
bool Window::IsOpen() const { return backend_ != nullptr; }
bool Window::IsHeadless() const { return backend_ && backend_->IsHeadless(); }
bool Window::HasGl() const { return backend_ && backend_->Gl().available; }
const GlInfo& Window::Gl() const { return backend_ ? backend_->Gl() : noGl_; }
const std::string& Window::Error() const { return error_; }

const std::vector<WindowEvent>& Window::PollEvents() {
    if (!backend_) return none_;
    // Passed on by reference, so the list must not be held across Close or Open, which destroy the
    // backend.
    const auto& events = backend_->Poll();
    for (const auto& e : events)
        if (e.type == WindowEventType::Quit) backend_->quitSeen = true;
    return events;
}
void Window::WaitEvents(int milliseconds) {
    if (backend_) backend_->Wait(milliseconds);
}
bool Window::PostTouch(WindowEventType type, std::int64_t finger, Vec2 pixels) {
    bool pointer = type == WindowEventType::PointerDown || type == WindowEventType::PointerMove ||
                   type == WindowEventType::PointerUp;
    return backend_ && pointer && backend_->PostTouch(type, finger, pixels);
}
// Turns true only once PollEvents has delivered the Quit, not when it is queued.
bool Window::QuitRequested() const { return backend_ && backend_->quitSeen; }
void Window::SwapBuffers() {
    if (backend_) backend_->Swap();
}
PixelSize Window::DrawableSize() const { return backend_ ? backend_->Drawable() : PixelSize{}; }
PixelSize Window::Size() const { return backend_ ? backend_->WindowSize() : PixelSize{}; }
float Window::PixelScale() const {
    PixelSize w = Size(), d = DrawableSize();
    // A drawable 1080 wide in a window 540 wide gives 2. Zero width, as on a closed window, gives
    // 1 instead of dividing by zero.
    return w.width > 0 ? float(d.width) / float(w.width) : 1.0f;
}
void Window::SetFullscreen(bool on) {
    if (backend_) backend_->SetFullscreen(on);
}
void Window::ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
bool Window::IsFullscreen() const { return backend_ && backend_->Fullscreen(); }
bool Window::IsMinimised() const { return backend_ && backend_->Minimised(); }
bool Window::HasFocus() const { return backend_ && backend_->Focused(); }
void Window::SetTitle(const std::string& title) {
    if (backend_) backend_->SetTitle(title);
}
void Window::SetNativeEventHandler(std::function<void(const void*)> handler) {
    // Stored even while closed, so a handler set before Open still reaches the SDL backend.
    nativeHandler_ = std::move(handler);
    if (backend_) backend_->nativeHandler = nativeHandler_;
}
void Window::Rumble(float low, float high, int ms) {
    if (backend_) backend_->Rumble(low, high, ms);
}
void Window::InjectEvent(const WindowEvent& event) {
    if (backend_) backend_->Inject(event);
}
void Window::SetHeadlessSize(int width, int height) {
    if (backend_) backend_->Resize(width, height);
}
int Window::SwapCount() const { return backend_ ? backend_->Swaps() : 0; }
int Window::RumbleCount() const { return backend_ ? backend_->Rumbles() : 0; }

}  // namespace engine
