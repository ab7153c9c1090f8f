// The game window: an SDL window with an OpenGL 3.3 core context, or a headless stand-in when
// there is no display (tests, CI, benchmarks of the simulation). Either way the game polls one
// list of WindowEvents per frame and presents with SwapBuffers.
//
// Backend choice happens in Open(): WindowMode::Real insists on a display and fails with a clear
// error, WindowMode::Headless never touches SDL, WindowMode::Auto tries a display and falls back
// to headless with one warning. A GL driver that is too old is an error in every mode: the
// message names the version found and the one needed, so the app can print it and exit 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window_event.h"

namespace engine {

enum class WindowMode { Auto, Real, Headless };

// A window icon: RGBA8 pixels, rows top to bottom (straight alpha).
struct WindowIcon {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

struct WindowDef {
    std::string title = "Gallery Havoc";
    WindowIcon icon;  // none when empty; an icon whose pixel count is off is skipped
    // The id the desktop knows the program by (its .desktop file's name): the X11 WM_CLASS and
    // the Wayland app_id. Empty keeps SDL's choice (the executable's name). The environment's
    // SDL_VIDEO_X11_WMCLASS / SDL_VIDEO_WAYLAND_WMCLASS win over it.
    std::string appId;
    int width = 540;  // window size in screen units (pixels on a normal-DPI screen)
    int height = 960;
    bool resizable = true;
    bool highDpi = true;            // ask for a full-resolution drawable on high-DPI screens
    bool hidden = false;            // not mapped on screen; rendering and ReadPixels still work
    bool fullscreen = false;        // start in desktop fullscreen
    bool vsync = false;             // ask the swap to wait for the display's refresh
    int msaaSamples = 4;            // 0 = off; falls back to 0 when the display cannot do it
    bool msaaOnSoftwareGl = false;  // software rasterisers (llvmpipe) pay ~4x per pixel for it
    // On software GL the window's framebuffer is colour only: the renderer draws the 3D scene
    // into its own target there, so a window-sized depth buffer would be memory for nothing.
    bool depthOnSoftwareGl = false;
    int glMajor = 3, glMinor = 3;  // core profile version needed
    WindowMode mode = WindowMode::Auto;
};

struct PixelSize {
    int width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What the GL driver reported when the context was made.
struct GlInfo {
    bool available = false;
    int major = 0, minor = 0;
    std::string version, renderer, vendor;
    int msaaSamples = 0;
    int depthBits = 0;      // of the window's framebuffer
    bool software = false;  // llvmpipe / softpipe / swrast
    bool vsync = false;     // the driver took the request to swap on the display's refresh
    int refreshHz = 0;      // the display's refresh rate, 0 when unknown
};

class WindowBackend;

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and its GL context; false with Error() set when it cannot.
    bool Open(const WindowDef& def = {});
    void Close();
    bool IsOpen() const;
    bool IsHeadless() const;
    bool HasGl() const;  // a current GL context exists (real backend only)
    const GlInfo& Gl() const;
    const std::string& Error() const;  // why the last Open failed

    // Pumps the device queue: events since the last call, oldest first. F11 also toggles fullscreen.
    const std::vector<WindowEvent>& PollEvents();
    // Sleeps until the device queue has an event or `milliseconds` have passed (a minimised
    // window idles here instead of drawing). The event stays queued for the next PollEvents.
    void WaitEvents(int milliseconds);
    // Puts a touch into the device queue as a touch screen would: the real backend pushes a
    // finger event into SDL's queue, so it comes back through PollEvents like any finger (as a
    // PointerDown/Move/Up with isTouch); the headless one queues the translated event. `type` is
    // PointerDown, PointerMove or PointerUp; `finger` tells fingers apart; `pixels` is drawable
    // pixels. False when the queue refused it or the type is not a pointer type.
    bool PostTouch(WindowEventType type, std::int64_t finger, Vec2 pixels);
    bool QuitRequested() const;  // a Quit event has been seen

    void SwapBuffers();
    PixelSize DrawableSize() const;  // pixels the renderer draws into
    PixelSize Size() const;          // window size in screen units
    float PixelScale() const;        // drawable pixels per screen unit (2 on a retina screen)

    void SetFullscreen(bool on);
    void ToggleFullscreen();
    bool IsFullscreen() const;
    bool IsMinimised() const;
    bool HasFocus() const;
    void SetTitle(const std::string& title);

    // Sees every native event (an SDL_Event*) before it is translated, for device layers that
    // read SDL directly. Real backend only.
    void SetNativeEventHandler(std::function<void(const void* nativeEvent)> handler);

    // Gamepad rumble for haptics: strengths 0..1 for the low and high frequency motors.
    void Rumble(float low, float high, int milliseconds);

    // Headless only (ignored by the real backend): queue an event for the next PollEvents, resize.
    void InjectEvent(const WindowEvent& event);
    void SetHeadlessSize(int width, int height);
    // Headless counters so tests can check what the game asked of the window.
    int SwapCount() const;
    int RumbleCount() const;

private:
    std::unique_ptr<WindowBackend> backend_;
    std::string error_;
    GlInfo noGl_;
    std::vector<WindowEvent> none_;
    std::function<void(const void*)> nativeHandler_;
};

// True when an X11 or Wayland display is named in the environment (always in a browser).
bool DisplayAvailable();

}  // namespace engine
