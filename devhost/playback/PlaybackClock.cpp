/*
 * Keeps source time by the wall clock and maps sound played back to source time. PlaybackClock
 * adds the steady time elapsed since `anchor` to `origin` unless paused. SoundTimeline keeps
 * pieces in write order, each with the seconds written before it.
 */
#include "devhost/playback/PlaybackClock.h"

#include <algorithm>
#include <cmath>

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
        // Freezes the time reached, so seconds() returns it unchanged while paused.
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

void SoundTimeline::clear() {
    pieces.clear();
    total = 0.0;
}

void SoundTimeline::append(double at, double seconds) {
    if (seconds <= 0.0) {
        return;
    }
    // A piece that goes on where the last one ended extends it.
    if (!pieces.empty()) {
        Piece& last = pieces.back();
        // Within a microsecond counts as continuing: a piece at 0 lasting 1 s, then one at 1.0
        // lasting 0.5 s, become one piece lasting 1.5 s.
        if (std::abs(last.at + last.seconds - at) < 1e-6) {
            last.seconds += seconds;
            total += seconds;
            return;
        }
    }
    pieces.push_back(Piece{total, at, seconds});
    total += seconds;
}

std::optional<double> SoundTimeline::sourceTimeAt(double played) const {
    if (pieces.empty()) {
        return std::nullopt;
    }
    for (const Piece& piece : pieces) {
        // Example: pieces {written 0, at 10, 2 s} and {written 2, at 50, 1 s}; played 2.5 falls in
        // the second piece, giving 50.5.
        if (played < piece.written + piece.seconds) {
            return piece.at + std::max(0.0, played - piece.written);
        }
    }
    return end();
}

std::optional<double> SoundTimeline::end() const {
    if (pieces.empty()) {
        return std::nullopt;
    }
    return pieces.back().at + pieces.back().seconds;
}

void SoundTimeline::forgetBefore(double played) {
    // The last piece always stays, so end() and sourceTimeAt() still answer once everything has
    // played.
    while (pieces.size() > 1 && pieces.front().written + pieces.front().seconds <= played) {
        pieces.pop_front();
    }
}

}  // namespace devhost
