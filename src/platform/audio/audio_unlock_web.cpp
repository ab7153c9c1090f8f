// Emscripten's OpenAL plays through Web Audio contexts, which a browser keeps suspended until a
// gesture that counts as the player's activation (pointerup, touchend, click or keydown; not
// touchstart). Every such gesture resumes contexts that are still suspended, until all run.
#include <emscripten.h>

#include "platform/audio/audio_backend.h"

namespace {

// JavaScript, kept as written:
// clang-format off
EM_JS(void, havoc_unlock_sound, (), {
    var contexts = function() {
        var out = [];
        if (typeof AL !== "undefined" && AL.contexts)
            for (var id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) out.push(AL.contexts[id].audioCtx);
        return out;
    };
    // OpenAL's own glue also resumes its contexts on the first touch or key, without looking at
    // the answer: a browser that refuses the sound would leave an unhandled rejection behind.
    // Every resume of our contexts gets a handler; the refusal is said once, below.
    contexts().forEach(function(c) {
        if (c.havocResumeGuarded) return;
        c.havocResumeGuarded = true;
        var resume = c.resume.bind(c);
        c.resume = function() {
            var p = resume();
            p.catch(function() {});
            return p;
        };
    });
    if (Module.havocSoundUnlock) return;
    var events = ["pointerup", "touchend", "click", "keydown"];
    var warned = false;
    var unlock = function() {
        var waiting = contexts().filter(function(c) { return c.state !== "running"; });
        if (!waiting.length) {
            events.forEach(function(e) { document.removeEventListener(e, unlock, true); });
            return;
        }
        waiting.forEach(function(c) {
            c.resume().then(function() {
                if (c.state !== "running" && !warned) {
                    warned = true;
                    console.warn("[warning] The browser keeps the sound off for now; it starts with your next tap");
                }
            }, function(err) {
                if (!warned) {
                    warned = true;
                    console.warn("[warning] The browser refused to start the sound (" + err + "); playing on without it");
                }
            });
        });
    };
    Module.havocSoundUnlock = unlock;
    events.forEach(function(e) { document.addEventListener(e, unlock, true); });
});
// clang-format on

}  // namespace

namespace engine {

void UnlockSoundOnFirstGesture() { havoc_unlock_sound(); }

}  // namespace engine
