#include "devhost/playback/AudioOutput.h"

#include <QAudioFormat>
#include <QtGlobal>
#if QT_VERSION_MAJOR >= 6
#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#else
#include <QAudioDeviceInfo>
#include <QAudioOutput>
#endif

#include "devhost/playback/SoundBuffer.h"

namespace devhost {

namespace {

constexpr int kPreferredRate = 48000;
constexpr int kPreferredChannels = 2;

}  // namespace

// The toolkit's sink for one device and format: Qt 6 and Qt 5 name them
// differently, and only this file knows which.
struct AudioOutput::Device {
#if QT_VERSION_MAJOR >= 6
    using Sink = QAudioSink;
#else
    using Sink = QAudioOutput;
#endif
    std::unique_ptr<Sink> sink;
};

AudioOutput::AudioOutput(QObject* parent) : QObject(parent), name(kSilentRenderer) {
    open();
}

AudioOutput::~AudioOutput() {
    if (device) {
        device->sink->stop();
    }
}

void AudioOutput::open() {
    QAudioFormat format;
    format.setSampleRate(kPreferredRate);
    format.setChannelCount(kPreferredChannels);
#if QT_VERSION_MAJOR >= 6
    const QAudioDevice found = QMediaDevices::defaultAudioOutput();
    if (found.isNull()) {
        return;
    }
    format.setSampleFormat(QAudioFormat::Int16);
    if (!found.isFormatSupported(format)) {
        format = found.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
        if (!found.isFormatSupported(format)) {
            return;
        }
    }
    auto made = std::make_unique<Device>();
    made->sink = std::make_unique<QAudioSink>(found, format);
    const QString description = found.description();
#else
    const QAudioDeviceInfo found = QAudioDeviceInfo::defaultOutputDevice();
    if (found.isNull()) {
        return;
    }
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    if (!found.isFormatSupported(format)) {
        format = found.nearestFormat(format);
        if (format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt ||
            format.byteOrder() != QAudioFormat::LittleEndian) {
            return;
        }
    }
    auto made = std::make_unique<Device>();
    made->sink = std::make_unique<QAudioOutput>(found, format);
    const QString description = found.deviceName();
#endif
    if (format.sampleRate() <= 0 || format.channelCount() <= 0) {
        return;
    }
    input = made->sink->start();
    if (input == nullptr) {
        return;
    }
    device = std::move(made);
    sampleRate = format.sampleRate();
    channelCount = format.channelCount();
    name = "Qt Multimedia: " + description;
}

double AudioOutput::processedSeconds() const {
    return device ? static_cast<double>(device->sink->processedUSecs()) / 1e6 : 0.0;
}

void AudioOutput::feed(SoundBuffer& sound) {
    if (!device || input == nullptr) {
        return;
    }
    // The toolkit's word for a device or sound server gone for good (a
    // server that crashed, a device unplugged): from then on playback is
    // silent, and says so.
    if (device->sink->error() == QAudio::FatalError) {
        device.reset();
        input = nullptr;
        name = kSilentRenderer;
        return;
    }
    // Whole frames of samples only: a device handed half a frame would
    // play the channels swapped from then on.
    const qsizetype frame = static_cast<qsizetype>(channelCount) * 2;
    const qsizetype room = device->sink->bytesFree() / frame * frame;
    if (room <= 0) {
        return;
    }
    const QByteArray block = sound.read(room);
    if (!block.isEmpty()) {
        input->write(block);
    }
}

void AudioOutput::suspend() {
    if (device) {
        device->sink->suspend();
    }
}

void AudioOutput::resume() {
    if (device) {
        device->sink->resume();
    }
}

void AudioOutput::reset() {
    if (device) {
        device->sink->stop();
        input = device->sink->start();
    }
}

}  // namespace devhost
