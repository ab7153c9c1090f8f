// The real window through SDL2 with an OpenGL core context (GLX/EGL via SDL, entry points via
// libepoxy). Touch fingers and the mouse both become pointer events; SDL's own touch<->mouse
// emulation is switched off so one finger never arrives twice.
//
// In the browser the same backend runs on SDL's emscripten driver: the window is the page's
// canvas (sized by the page's CSS, drawn at the device pixel ratio), the context is OpenGL ES 3.0
// on WebGL 2, and a hidden page (visibilitychange) arrives as Minimised / Restored.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <emscripten.h>
#else
#include <epoxy/gl.h>
#endif
#if defined(__GLIBC__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/base/log.h"
#include "platform/window/window_backend.h"

namespace engine {
namespace {

std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

bool IsSoftware(const std::string& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "SWR", "Software Rasterizer", "SwiftShader"})
        if (renderer.find(name) != std::string::npos) return true;
    return false;
}

// Once a context was asked for, Mesa's driver (a *_dri.so, or libgallium) stays loaded until the
// process ends: Mesa unloads it when its display closes, and what it allocated once for the
// process would then look leaked to LeakSanitizer (the only pointers to it were in the unloaded
// library). It also spares loading the driver again for the next window.
void KeepGlDriverLoaded() {
#if defined(__GLIBC__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos || name.find("libgallium") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

#ifdef __EMSCRIPTEN__
// WebGL names itself "WebKit WebGL"; the driver behind it comes from the debug-info extension
// where the browser offers it (Chromium does: "ANGLE (Google, Vulkan ... SwiftShader ...)").
// JavaScript, kept as written:
// clang-format off
EM_JS(char*, havoc_webgl_renderer, (), {
    var gl = (typeof GLctx !== "undefined") ? GLctx : null;
    var name = "";
    if (gl) {
        var ext = gl.getExtension("WEBGL_debug_renderer_info");
        name = ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    }
    return allocateUTF8(String(name || ""));
});
// clang-format on

std::string DriverRenderer() {
    char* s = havoc_webgl_renderer();
    std::string out = s ? s : "";
    free(s);
    return out;
}
constexpr bool kBrowser = true;
#else
std::string DriverRenderer() { return GlString(GL_RENDERER); }
constexpr bool kBrowser = false;
#endif

void ParseVersion(const std::string& v, int& major, int& minor) {
    major = minor = 0;
    // Desktop strings start with "M.m", GLES ones with "OpenGL ES M.m".
    size_t i = v.find_first_of("0123456789");
    if (i == std::string::npos) return;
    std::sscanf(v.c_str() + i, "%d.%d", &major, &minor);
}

// The touch device id of fingers put into the queue by PostTouch (no real device has it).
constexpr SDL_TouchID kPostedTouchDevice = 0x6861766f63;

class SdlWindow final : public WindowBackend {
public:
    ~SdlWindow() override {
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO | subsystemsExtra_);
    }

    bool Open(const WindowDef& def, std::string& error) override {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        // The click that brings the window the focus is a tap like any other (SDL would drop a
        // press that comes within moments of the focus, so the game's first tap could vanish).
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (!def.appId.empty()) {
            // SDL reads these when the video subsystem starts; a value the user set stays.
            ::setenv("SDL_VIDEO_X11_WMCLASS", def.appId.c_str(), 0);
            ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", def.appId.c_str(), 0);
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display could be opened (") + SDL_GetError() + ")";
            return false;
        }
        initialised_ = true;
        // SDL falls back to drivers that show nothing; a window nobody can see is no display.
        std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (!kBrowser && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
            error = "no display could be opened (DISPLAY and WAYLAND_DISPLAY are unset; SDL offered only its '" +
                    driver + "' video driver)";
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) subsystemsExtra_ = SDL_INIT_GAMECONTROLLER;

        Uint32 flags = SDL_WINDOW_OPENGL;
        if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (def.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        flags |= def.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

        // A software rasteriser pays about four times per pixel for multisampling (and the memory
        // for it): ask a tiny probe context who renders before sizing the real framebuffer.
        // The same probe tells whether the window needs a depth buffer of its own.
        int wantSamples = std::max(0, def.msaaSamples);
        bool wantDepth = true;
        // The page has one canvas, so no probe there: a phone's pixel density makes multisampling
        // the cost without the gain, and a software WebGL scales the scene down instead.
        if (kBrowser) wantSamples = 0;
        if (!kBrowser && ((wantSamples > 0 && !def.msaaOnSoftwareGl) || !def.depthOnSoftwareGl)) {
            std::string renderer = ProbeRenderer(def, flags);
            if (IsSoftware(renderer)) {
                if (!def.msaaOnSoftwareGl) wantSamples = 0;
                wantDepth = def.depthOnSoftwareGl;
                log::Info("Software OpenGL (" + renderer + "): multisampling " + (wantSamples ? "on" : "off") +
                          ", window depth buffer " + (wantDepth ? "on" : "off"));
            }
        }
        // Try with multisampling first; a display without multisampled visuals still gets a window.
        for (int samples : {wantSamples, 0}) {
            SetAttributes(def, samples, wantDepth);
            window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       std::max(1, def.width), std::max(1, def.height), flags);
            if (window_) context_ = SDL_GL_CreateContext(window_);
            KeepGlDriverLoaded();
            if (context_) break;
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
            if (samples == 0) break;
        }
        if (!context_) {
            error = DescribeMissingGl(def, flags);
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        SetIcon(def.icon);
        gl_.available = true;
        gl_.version = GlString(GL_VERSION);
        gl_.renderer = DriverRenderer();
        gl_.vendor = GlString(GL_VENDOR);
        gl_.software = IsSoftware(gl_.renderer);
        ParseVersion(gl_.version, gl_.major, gl_.minor);
        int ms = 0;
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &ms);
        gl_.msaaSamples = ms;
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &gl_.depthBits);
        if (gl_.major * 10 + gl_.minor < NeededMajor(def) * 10 + NeededMinor(def)) {
            error = NeededText(def) + ", but the driver offers OpenGL " + gl_.version + " (" + gl_.renderer + ")";
            gl_.available = false;
            return false;
        }
        gl_.vsync = SDL_GL_SetSwapInterval(def.vsync ? 1 : 0) == 0 && def.vsync && SDL_GL_GetSwapInterval() != 0;
        SDL_DisplayMode mode{};
        if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) gl_.refreshHz = mode.refresh_rate;
        fullscreen_ = def.fullscreen;
        log::Info("Window " + std::to_string(def.width) + "x" + std::to_string(def.height) + " (" + driver +
                  "), OpenGL " + gl_.version + " on " + gl_.renderer + ", MSAA " + std::to_string(ms) + ", depth " +
                  std::to_string(gl_.depthBits) + ", vsync " + (gl_.vsync ? "on" : "off") +
                  (gl_.refreshHz > 0 ? " at " + std::to_string(gl_.refreshHz) + " Hz" : ""));
        return true;
    }

    bool IsHeadless() const override { return false; }
    const GlInfo& Gl() const override { return gl_; }

    const std::vector<WindowEvent>& Poll() override {
        events_.clear();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (nativeHandler) nativeHandler(&e);
            Translate(e);
        }
        return events_;
    }

    void Swap() override { SDL_GL_SwapWindow(window_); }

    void Wait(int ms) override { SDL_WaitEventTimeout(nullptr, std::max(0, ms)); }

    bool PostTouch(WindowEventType type, std::int64_t finger, Vec2 pixels) override {
        SDL_Event e{};
        e.type = type == WindowEventType::PointerDown ? SDL_FINGERDOWN
                 : type == WindowEventType::PointerUp ? SDL_FINGERUP
                                                      : SDL_FINGERMOTION;
        PixelSize d = Drawable();
        e.tfinger.timestamp = SDL_GetTicks();
        e.tfinger.touchId = kPostedTouchDevice;
        e.tfinger.fingerId = finger;
        e.tfinger.x = d.width > 0 ? pixels.x / float(d.width) : 0.0f;
        e.tfinger.y = d.height > 0 ? pixels.y / float(d.height) : 0.0f;
        e.tfinger.pressure = type == WindowEventType::PointerUp ? 0.0f : 1.0f;
        e.tfinger.windowID = SDL_GetWindowID(window_);
        return SDL_PushEvent(&e) == 1;
    }

    PixelSize Drawable() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return {w, h};
    }
    PixelSize WindowSize() const override {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return {w, h};
    }
    void SetFullscreen(bool on) override {
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    }
    bool Fullscreen() const override { return fullscreen_; }
    bool Minimised() const override { return minimised_; }
    bool Focused() const override { return focused_; }
    void SetTitle(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }
    void Rumble(float low, float high, int ms) override {
        auto level = [](float v) { return Uint16(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
        for (auto& [id, pad] : pads_) SDL_GameControllerRumble(pad, level(low), level(high), Uint32(std::max(0, ms)));
    }

private:
    void SetIcon(const WindowIcon& icon) {
        if (icon.rgba.empty()) return;
        if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != size_t(icon.width) * size_t(icon.height) * 4) {
            log::Warning("The window icon is skipped: " + std::to_string(icon.rgba.size()) + " bytes are no " +
                         std::to_string(icon.width) + "x" + std::to_string(icon.height) + " RGBA picture");
            return;
        }
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width, icon.height, 32,
                                               icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) {
            log::Warning(std::string("The window icon could not be set: ") + SDL_GetError());
            return;
        }
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    // The browser's GL is OpenGL ES 3.0 (WebGL 2), whose shaders the renderer also speaks.
    static int NeededMajor(const WindowDef& def) { return kBrowser ? 3 : def.glMajor; }
    static int NeededMinor(const WindowDef& def) { return kBrowser ? 0 : def.glMinor; }

    static std::string NeededText(const WindowDef& def) {
        if (kBrowser) return "WebGL 2 (OpenGL ES 3.0) is needed";
        return "OpenGL " + std::to_string(def.glMajor) + "." + std::to_string(def.glMinor) + " core profile is needed";
    }

    static void SetAttributes(const WindowDef& def, int samples, bool depth = true) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            kBrowser ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, NeededMajor(def));
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, NeededMinor(def));
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 24 : 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depth ? 8 : 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    }

    // The renderer string of a throwaway 16x16 context with the requested version; empty on failure.
    static std::string ProbeRenderer(const WindowDef& def, Uint32 flags) {
        SetAttributes(def, 0);
        std::string renderer;
        SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 16, 16, (flags & ~SDL_WINDOW_SHOWN) | SDL_WINDOW_HIDDEN);
        if (probe) {
            SDL_GLContext ctx = SDL_GL_CreateContext(probe);
            KeepGlDriverLoaded();
            if (ctx) {
                renderer = GlString(GL_RENDERER);
                SDL_GL_DeleteContext(ctx);
            }
            SDL_DestroyWindow(probe);
        }
        return renderer;
    }

    // The core context could not be made: open a plain one to say what the driver does offer.
    std::string DescribeMissingGl(const WindowDef& def, Uint32 flags) {
        std::string sdlError = SDL_GetError();
        if (kBrowser) return NeededText(def) + ", but this browser offers no WebGL 2 context (" + sdlError + ")";
        SDL_GL_ResetAttributes();
        std::string found;
        SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 16, 16, (flags & ~SDL_WINDOW_SHOWN) | SDL_WINDOW_HIDDEN);
        if (probe) {
            SDL_GLContext ctx = SDL_GL_CreateContext(probe);
            KeepGlDriverLoaded();
            if (ctx) {
                SDL_GL_MakeCurrent(probe, ctx);
                found = "OpenGL " + GlString(GL_VERSION) + " (" + GlString(GL_RENDERER) + ")";
                SDL_GL_DeleteContext(ctx);
            }
            SDL_DestroyWindow(probe);
        }
        if (found.empty()) return NeededText(def) + ", but no OpenGL driver is available (" + sdlError + ")";
        return NeededText(def) + ", but the driver offers " + found;
    }

    Vec2 WindowToPixels(float x, float y) const {
        PixelSize w = WindowSize(), d = Drawable();
        float sx = w.width > 0 ? float(d.width) / float(w.width) : 1.0f;
        float sy = w.height > 0 ? float(d.height) / float(w.height) : 1.0f;
        return {x * sx, y * sy};
    }

    void Translate(const SDL_Event& e) {
        WindowEvent out;
        switch (e.type) {
            case SDL_QUIT: out.type = WindowEventType::Quit; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) return;
                out.type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::PointerDown : WindowEventType::PointerUp;
                out.button = e.button.button;
                out.position = WindowToPixels(float(e.button.x), float(e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) return;
                out.type = WindowEventType::PointerMove;
                out.button = (e.motion.state & SDL_BUTTON_LMASK) ? 1 : 0;
                out.position = WindowToPixels(float(e.motion.x), float(e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int id = fingers_.Of(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) return;  // a finger that is not down: its press was lost or it lifted already
                out.type = e.type == SDL_FINGERDOWN ? WindowEventType::PointerDown
                           : e.type == SDL_FINGERUP ? WindowEventType::PointerUp
                                                    : WindowEventType::PointerMove;
                PixelSize d = Drawable();
                out.pointerId = id;
                out.isTouch = true;
                out.button = 1;
                out.position = {e.tfinger.x * float(d.width), e.tfinger.y * float(d.height)};
                if (e.type == SDL_FINGERUP) fingers_.Lift(e.tfinger.touchId, e.tfinger.fingerId);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.type = e.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
                out.key = SDL_GetKeyName(e.key.keysym.sym);
                out.repeat = e.key.repeat != 0;
                if (e.type == SDL_KEYDOWN && !out.repeat && e.key.keysym.sym == SDLK_F11) SetFullscreen(!fullscreen_);
                break;
            case SDL_TEXTINPUT:
                out.type = WindowEventType::TextInput;
                out.text = e.text.text;
                break;
            case SDL_CONTROLLERDEVICEADDED: {
                SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
                if (!pad) return;
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (pads_.count(id)) {
                    SDL_GameControllerClose(pad);  // already open: SDL reports pads present at start-up again
                    return;
                }
                pads_[id] = pad;
                out.type = WindowEventType::GamepadAdded;
                out.gamepadId = id;
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto it = pads_.find(e.cdevice.which);
                if (it != pads_.end()) {
                    SDL_GameControllerClose(it->second);
                    pads_.erase(it);
                }
                out.type = WindowEventType::GamepadRemoved;
                out.gamepadId = e.cdevice.which;
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                out.type = WindowEventType::GamepadAxis;
                out.gamepadId = e.caxis.which;
                const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(e.caxis.axis));
                out.control = name ? name : "";
                out.value = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                out.type = e.type == SDL_CONTROLLERBUTTONDOWN ? WindowEventType::GamepadButtonDown
                                                              : WindowEventType::GamepadButtonUp;
                out.gamepadId = e.cbutton.which;
                const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
                out.control = name ? name : "";
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        out.type = WindowEventType::FocusLost;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        out.type = WindowEventType::FocusGained;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:  // a browser tab that is hidden
                        if (minimised_) return;
                        minimised_ = true;
                        out.type = WindowEventType::Minimised;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        if (!minimised_) return;
                        minimised_ = false;
                        out.type = WindowEventType::Restored;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        PixelSize d = Drawable();
                        out.type = WindowEventType::Resized;
                        out.width = d.width;
                        out.height = d.height;
                        break;
                    }
                    default: return;
                }
                break;
            default: return;
        }
        events_.push_back(std::move(out));
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool initialised_ = false;
    Uint32 subsystemsExtra_ = 0;
    GlInfo gl_;
    bool fullscreen_ = false, minimised_ = false, focused_ = true;
    std::vector<WindowEvent> events_;
    FingerIds fingers_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeSdlWindowBackend() { return std::make_unique<SdlWindow>(); }

}  // namespace engine
