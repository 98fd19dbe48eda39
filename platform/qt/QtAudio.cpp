// The movie engine's sound output through Qt Multimedia: a QAudioSink in pull mode on the
// default output device, reading 16-bit samples from the engine's source.

#include "QtAudio.h"

#include "platform/media/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace zr::qt {

namespace {

// How soon a source that had nothing ready is asked again.
constexpr int kRetryMs = 10;

// What the sink pulls: the engine's samples, as many whole frames as are ready.
class SourceDevice : public QIODevice {
public:
    explicit SourceDevice(media::AudioSource& source) : source_(source) {}

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const size_t samples = size_t(std::max<qint64>(maxSize, 0)) / sizeof(int16_t);
        const size_t got = source_.ReadAudio({reinterpret_cast<int16_t*>(data), samples});
        if (got == 0) {
            // A sink that read nothing waits for readyRead before it reads again; the source
            // has no signal of its own, so ask again shortly.
            QTimer::singleShot(kRetryMs, this, &QIODevice::readyRead);
        }
        return qint64(got * sizeof(int16_t));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    media::AudioSource& source_;
};

class QtAudioOutput : public media::AudioOutput {
public:
    QtAudioOutput(const QAudioDevice& device, const QAudioFormat& format,
                  media::AudioSource& source)
        : device_(source), sink_(device, format) {
        format_ = {format.sampleRate(), format.channelCount()};
        // Unbuffered: samples leave the engine only as the sink takes them, so what it took is
        // what the device was given.
        device_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        sink_.start(&device_);
    }
    ~QtAudioOutput() override { sink_.stop(); }

    media::AudioFormat Format() const override { return format_; }
    int64_t PlayedMicros() const override { return sink_.processedUSecs(); }
    bool Failed() const override {
        const QAudio::Error error = sink_.error();
        return error == QAudio::OpenError || error == QAudio::IOError ||
               error == QAudio::FatalError;
    }

private:
    media::AudioFormat format_;
    SourceDevice device_;
    QAudioSink sink_;
};

} // namespace

std::unique_ptr<media::AudioOutput> OpenQtAudio(const media::AudioFormat& wanted,
                                                media::AudioSource& source) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleRate(wanted.rate);
    format.setChannelCount(std::min(wanted.channels, 2));
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        format = device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            return nullptr;
        }
    }
    auto output = std::make_unique<QtAudioOutput>(device, format, source);
    return output->Failed() ? nullptr : std::move(output);
}

} // namespace zr::qt
