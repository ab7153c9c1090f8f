// Frame pacing of the real window. Where the display offers vsync, the buffer swap paces the
// frames and each frame's game time is the measured frame time snapped to a whole number of
// refresh intervals (the clock's jitter would otherwise show as uneven motion on an even
// display); the little that snapping leaves out is carried to the next frame, so game time
// never drifts from real time; a display a little off its reported rate has the difference
// spread evenly over its frames. Where there is no vsync (or a driver claims it but frames
// come faster than the display refreshes, as on a virtual display), frames are held to the
// game's target rate by sleeping.
//
//   FramePacer pacer(window.Gl().vsync, window.Gl().refreshHz);
//   each frame: double dt = pacer.FrameTime(measuredSeconds);  ... step, draw, swap ...
//               double wait = pacer.SleepAfter(workSeconds, targetFps);
#pragma once

namespace engine {

class FramePacer {
public:
    FramePacer(bool vsync, int refreshHz);

    // Game time for a frame that measured `measured` seconds from the previous one.
    double FrameTime(double measured);
    // Seconds to sleep after a frame's work (its update, drawing and swap) took `work`
    // seconds, to hold `targetFps`; 0 while vsync paces the frames or without a target.
    double SleepAfter(double work, int targetFps) const;
    // True while the swap paces the frames.
    bool VsyncPaced() const { return vsync_; }

private:
    bool vsync_;
    double period_;     // seconds per refresh, 0 when unknown
    double carry_ = 0;  // measured time not yet given out as game time
    int tooFast_ = 0;   // consecutive frames shorter than half a refresh
};

}  // namespace engine
