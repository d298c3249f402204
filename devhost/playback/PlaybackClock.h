#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace devhost {

// The time of what plays, in seconds of the source, kept by the wall clock:
// it starts at the first frame's time rather than at zero, so the time taken
// to open and decode the first frame costs no frames, and it stands still
// while paused. While sound plays, the engine sets it again and again to the
// time the sound output has reached (SoundTimeline), so that between those
// readings it runs on smoothly.
class PlaybackClock {
public:
    using Clock = std::chrono::steady_clock;

    // Whether start() was called since the last reset().
    bool running() const { return started; }
    // Runs from `seconds` at `now` (paused, it stays there).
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

// Which moment of the source the sound output is playing: each piece
// written to the output is noted with the time of the source it starts at,
// so that the seconds the output has played map back to the source's time,
// across gaps filled with silence and jumps in the sound's own times.
class SoundTimeline {
public:
    void clear();
    // `seconds` of sound written after what was written before, starting
    // at `at` in the source.
    void append(double at, double seconds);
    // Seconds written in all.
    double written() const { return total; }
    bool empty() const { return pieces.empty(); }
    // The source's time `played` seconds into what was written: within the
    // piece playing then, or where the last piece ends once all has
    // played. Nothing before anything was written.
    std::optional<double> sourceTimeAt(double played) const;
    // Where the last piece written ends in the source's time.
    std::optional<double> end() const;
    // Lets go of pieces played in full before `played`, keeping the last.
    void forgetBefore(double played);

private:
    struct Piece {
        double written;  // seconds written before it
        double at;
        double seconds;
    };
    std::deque<Piece> pieces;
    double total = 0.0;
};

}  // namespace devhost
