#pragma once

#include <chrono>

namespace devhost {

// The time of what plays, in seconds of the source, kept by the wall clock
// (silent playback): it starts at the first frame's time rather than at
// zero, so the time taken to open and decode the first frame costs no
// frames, and it stands still while paused.
class PlaybackClock {
public:
    using Clock = std::chrono::steady_clock;

    // Whether start() was called since the last reset().
    bool running() const { return started; }
    void start(double seconds, Clock::time_point now = Clock::now());
    void reset();
    void pause(Clock::time_point now = Clock::now());
    void resume(Clock::time_point now = Clock::now());
    bool paused() const { return isPaused; }

    double seconds(Clock::time_point now = Clock::now()) const;

private:
    bool started = false;
    bool isPaused = false;
    double origin = 0.0;  // the source's time at `anchor`
    Clock::time_point anchor;
};

}  // namespace devhost
