#pragma once

#include <memory>

#include <QIODevice>
#include <QObject>
#include <QString>

namespace devhost {

class SoundBuffer;

// The player's sound: the default audio output device, through Qt
// Multimedia, where the machine has one; where it has none (a server, a
// container, a test run) playback is silent and the renderer name says so.
// Lives on the user interface thread, which feeds the device from the
// decoded sound as the device makes room.
class AudioOutput : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kSilentRenderer = "Devhost Silent Output";

    // Looks for the default output device once.
    explicit AudioOutput(QObject* parent = nullptr);
    ~AudioOutput() override;

    // Whether there is a device, opened for 16-bit samples at rate() with
    // channels() channels.
    bool available() const { return device != nullptr; }
    int rate() const { return sampleRate; }
    int channels() const { return channelCount; }
    // The device's name, or the silent renderer's.
    QString rendererName() const { return name; }

    // How much sound the device has taken since it was last started or
    // reset, in seconds: what it still holds to play included (0 without a
    // device).
    double processedSeconds() const;

    // Moves as much of `sound` to the device as it has room for. A device
    // the toolkit reports gone is let go here: available() turns false and
    // the renderer becomes the silent one.
    void feed(SoundBuffer& sound);
    void suspend();
    void resume();
    // Drops what the device still holds (a seek, another source).
    void reset();

private:
    void open();

    struct Device;
    std::unique_ptr<Device> device;
    QIODevice* input = nullptr;
    int sampleRate = 0;
    int channelCount = 0;
    QString name;
};

}  // namespace devhost
