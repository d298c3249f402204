#include "devhost/playback/PlaybackClock.h"

namespace devhost {

void PlaybackClock::start(double seconds, Clock::time_point now) {
    started = true;
    origin = seconds;
    anchor = now;
}

void PlaybackClock::reset() {
    started = false;
    origin = 0.0;
}

void PlaybackClock::pause(Clock::time_point now) {
    if (!isPaused) {
        origin = seconds(now);
        anchor = now;
        isPaused = true;
    }
}

void PlaybackClock::resume(Clock::time_point now) {
    if (isPaused) {
        anchor = now;
        isPaused = false;
    }
}

double PlaybackClock::seconds(Clock::time_point now) const {
    if (!started || isPaused) {
        return origin;
    }
    return origin + std::chrono::duration<double>(now - anchor).count();
}

}  // namespace devhost
