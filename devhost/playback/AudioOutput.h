#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>

namespace devhost {

// The player's sound: the default audio output device, through Qt
// Multimedia, where the machine has one. Where it has none (a server, a
// container, a test run), or once the device goes away, the sound goes to
// a silent output that takes it at its real rate by the wall clock and
// plays it nowhere, so that what plays keeps the same time either way; the
// renderer name says which. Lives on the user interface thread, which
// writes to it as it makes room.
class AudioOutput : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kSilentRenderer = "Devhost Silent Output";
    // The silent output's format, and how far ahead of what it has played
    // it takes sound, as a device's buffer would.
    static constexpr int kSilentRate = 48000;
    static constexpr int kSilentChannels = 2;
    static constexpr double kSilentBufferSeconds = 0.1;

    // Looks for the default output device once.
    explicit AudioOutput(QObject* parent = nullptr);
    ~AudioOutput() override;

    // Whether there is a device, opened for 16-bit samples at rate() with
    // channels() channels; otherwise the silent output's format.
    bool available() const { return device != nullptr; }
    int rate() const { return sampleRate; }
    int channels() const { return channelCount; }
    int frameBytes() const { return channelCount * 2; }
    // The device's name, or the silent renderer's.
    QString rendererName() const { return name; }

    // Whether the device was let go since the last call: the toolkit's word
    // for a device or sound server gone for good (a server that crashed, a
    // device unplugged). From then on the output is the silent one, started
    // afresh, and the renderer name says so.
    bool deviceLost();

    // The bytes the output takes now, in whole frames.
    qint64 room();
    // Hands `block` (whole frames, at most room()) to the output; the bytes
    // it took, fewer only when the device took less than it said it would.
    qint64 write(const QByteArray& block);
    // Seconds of sound written since the output was started or reset, and
    // of those, what it has played: the rest it holds to play.
    double writtenSeconds() const;
    double playedSeconds();

    void suspend();
    void resume();
    // Drops what the output still holds and starts its count again (a
    // seek, another source).
    void reset();

private:
    using Clock = std::chrono::steady_clock;

    void open();
    qint64 deviceBufferBytes() const;
    // The silent output's played frames, brought up to now.
    void advanceSilence();

    struct Device;
    std::unique_ptr<Device> device;
    QIODevice* input = nullptr;
    int sampleRate = kSilentRate;
    int channelCount = kSilentChannels;
    QString name;
    qint64 writtenBytes = 0;
    bool suspended = false;
    // The silent output: frames played, and when that was last brought up
    // to date.
    double silentPlayedFrames = 0.0;
    Clock::time_point silentAt;
};

}  // namespace devhost
