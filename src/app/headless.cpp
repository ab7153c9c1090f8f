#include "app/headless.h"

#include <iostream>
#include <string>

#include "app/play_session.h"
#include "app/session.h"
#include "platform/base/log.h"
#include "platform/ui/ui.h"

int RunHeadless(const Options& o, const char* argv0) {
    if (WantsAttempts(o)) {
        // Attempts: the bot or a replayed timeline plays, each attempt is reported.
        PlaySession play;
        std::string error;
        if (!play.Start(o, argv0, error)) {
            std::cerr << "havoc: " << error << "\n";
            return 1;
        }
        return play.Run();
    }
    // The HUD needs the UI toolkit's types declared before the scene loads.
    engine::RegisterUiTypes();
    Session s;
    Options opts = o;
    opts.headless = true;
    if (!s.Start(opts, argv0)) {
        std::cerr << "havoc: " << s.error() << "\n";
        s.Stop();
        return 1;
    }
    const float frame = 1.0f / 90.0f;
    double seconds = o.seconds.value_or(10.0);
    engine::World& w = s.world();
    while (w.time().time + 1e-9 < seconds && !w.QuitRequested()) w.Step(frame);
    engine::log::Info("Headless run ended after " + std::to_string(w.time().frameCount) + " frames (" +
                      std::to_string(w.time().time) + " s)");
    s.Stop();
    return 0;
}
