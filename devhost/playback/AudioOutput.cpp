#include "devhost/playback/AudioOutput.h"

#include <algorithm>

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

namespace devhost {

namespace {

constexpr int kPreferredRate = 48000;
constexpr int kPreferredChannels = 2;
// What the device is asked to hold: left to itself, the sound server
// shrinks it with each start, to a few milliseconds by the fifth source of a
// playlist, which the sound then underran again and again.
constexpr double kDeviceBufferSeconds = 0.2;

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
    silentAt = Clock::now();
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
    sampleRate = format.sampleRate();
    channelCount = format.channelCount();
    made->sink->setBufferSize(deviceBufferBytes());
    input = made->sink->start();
    if (input == nullptr) {
        return;
    }
    device = std::move(made);
    name = "Qt Multimedia: " + description;
}

bool AudioOutput::deviceLost() {
    // A device that would not start again after a seek is as lost as one
    // that failed while playing.
    if (!device || (input != nullptr && device->sink->error() != QAudio::FatalError)) {
        return false;
    }
    // The silent output goes on in the device's format: the sound decoded
    // for it still plays at its time.
    device.reset();
    input = nullptr;
    name = kSilentRenderer;
    writtenBytes = 0;
    silentPlayedFrames = 0.0;
    silentAt = Clock::now();
    return true;
}

void AudioOutput::advanceSilence() {
    const Clock::time_point now = Clock::now();
    if (!suspended) {
        const double elapsed = std::chrono::duration<double>(now - silentAt).count();
        const double written = static_cast<double>(writtenBytes / frameBytes());
        silentPlayedFrames = std::min(written, silentPlayedFrames + elapsed * sampleRate);
    }
    silentAt = now;
}

qint64 AudioOutput::room() {
    const qint64 frame = frameBytes();
    if (device) {
        return device->sink->bytesFree() / frame * frame;
    }
    advanceSilence();
    const double ahead = silentPlayedFrames + kSilentBufferSeconds * sampleRate -
                         static_cast<double>(writtenBytes / frame);
    return std::max<qint64>(0, static_cast<qint64>(ahead)) * frame;
}

qint64 AudioOutput::write(const QByteArray& block) {
    if (block.isEmpty()) {
        return 0;
    }
    if (device) {
        const qint64 taken = input != nullptr ? std::max<qint64>(0, input->write(block)) : 0;
        writtenBytes += taken;
        return taken;
    }
    advanceSilence();
    writtenBytes += block.size();
    return block.size();
}

qint64 AudioOutput::deviceBufferBytes() const {
    return static_cast<qint64>(kDeviceBufferSeconds * sampleRate) * frameBytes();
}

double AudioOutput::writtenSeconds() const {
    return static_cast<double>(writtenBytes / frameBytes()) / sampleRate;
}

double AudioOutput::playedSeconds() {
    if (!device) {
        advanceSilence();
        return silentPlayedFrames / sampleRate;
    }
#if QT_VERSION_MAJOR >= 6
    // The toolkit reports what the sound server says was played.
    return std::min(writtenSeconds(), static_cast<double>(device->sink->processedUSecs()) / 1e6);
#else
    // The toolkit reports what it handed on: what the device still holds
    // is not played yet.
    const qint64 held = std::max<qint64>(0, device->sink->bufferSize() - device->sink->bytesFree());
    return std::max(0.0, writtenSeconds() - static_cast<double>(held / frameBytes()) / sampleRate);
#endif
}

void AudioOutput::suspend() {
    if (device) {
        device->sink->suspend();
    } else {
        advanceSilence();
    }
    suspended = true;
}

void AudioOutput::resume() {
    if (device) {
        device->sink->resume();
    } else {
        advanceSilence();
    }
    suspended = false;
}

void AudioOutput::reset() {
    writtenBytes = 0;
    if (device) {
        device->sink->stop();
        device->sink->setBufferSize(deviceBufferBytes());
        input = device->sink->start();
        if (suspended) {
            device->sink->suspend();
        }
    } else {
        silentPlayedFrames = 0.0;
        silentAt = Clock::now();
    }
}

}  // namespace devhost
