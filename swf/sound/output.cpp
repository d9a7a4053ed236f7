#include "swf/sound/output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace swf::sound {

RingBuffer::RingBuffer(std::size_t frames) : m_data(frames * 2), m_capacity(frames) {}

std::size_t RingBuffer::fill() const {
    std::lock_guard lock(m_mutex);
    return std::size_t(m_write - m_read);
}

std::size_t RingBuffer::write(std::span<const std::int16_t> frames) {
    std::lock_guard lock(m_mutex);
    const std::size_t n = std::min(frames.size() / 2, m_capacity - std::size_t(m_write - m_read));
    for (std::size_t k = 0; k < n; ++k, ++m_write) {
        const std::size_t at = std::size_t(m_write % m_capacity) * 2;
        m_data[at] = frames[2 * k];
        m_data[at + 1] = frames[2 * k + 1];
    }
    return n;
}

std::size_t RingBuffer::read(std::span<std::int16_t> out) {
    std::lock_guard lock(m_mutex);
    const std::size_t n = std::min(out.size() / 2, std::size_t(m_write - m_read));
    for (std::size_t k = 0; k < n; ++k, ++m_read) {
        const std::size_t at = std::size_t(m_read % m_capacity) * 2;
        out[2 * k] = m_data[at];
        out[2 * k + 1] = m_data[at + 1];
    }
    return n;
}

void RingBuffer::flush() {
    std::lock_guard lock(m_mutex);
    m_read = m_write;
}

namespace {

// What the sink pulls from: the ring buffer, padded with silence when it runs dry so that the
// device never stalls.
class RingDevice : public QIODevice {
public:
    explicit RingDevice(std::shared_ptr<RingBuffer> ring) : m_ring(std::move(ring)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxlen) override {
        const std::size_t frames = std::size_t(maxlen) / 4;
        auto *out = reinterpret_cast<std::int16_t *>(data);
        const std::size_t got = m_ring->read(std::span<std::int16_t>(out, frames * 2));
        std::memset(out + got * 2, 0, (frames - got) * 4);
        return qint64(frames * 4);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<RingBuffer> m_ring;
};

} // namespace

struct AudioOutput::Worker {
    std::unique_ptr<RingDevice> device;
    std::unique_ptr<QAudioSink> sink;
};

AudioOutput::AudioOutput(std::shared_ptr<RingBuffer> ring, LogFunction log)
    : m_ring(std::move(ring)), m_log(std::move(log)), m_worker(std::make_unique<Worker>()) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        if (m_log)
            m_log("no audio output device: sound is decoded and dropped");
        return;
    }
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);

    m_thread = new QThread;
    m_thread->setObjectName("audio output");
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_context,
        [this, device, format] {
            m_worker->device = std::make_unique<RingDevice>(m_ring);
            m_worker->device->open(QIODevice::ReadOnly);
            m_worker->sink = std::make_unique<QAudioSink>(device, format);
            QAudioSink *sink = m_worker->sink.get();
            // About 60 ms in the device; the ring buffer holds the rest.
            sink->setBufferSize(44100 * 4 * 60 / 1000);
            QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink](QAudio::State) {
                if (sink->error() != QAudio::NoError && sink->error() != QAudio::UnderrunError &&
                    m_running.exchange(false) && m_log)
                    m_log("audio output failed: sound is decoded and dropped");
            });
            sink->start(m_worker->device.get());
            const bool ok = sink->error() == QAudio::NoError && sink->state() != QAudio::StoppedState;
            m_latency = std::size_t(std::max<qsizetype>(0, sink->bufferSize())) / 4;
            m_running = ok;
            if (!ok && m_log)
                m_log("audio output " + device.description().toStdString() +
                      " did not open: sound is decoded and dropped");
        },
        Qt::BlockingQueuedConnection);
}

AudioOutput::~AudioOutput() {
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            if (m_worker->sink)
                m_worker->sink->stop();
            m_worker->sink.reset();
            m_worker->device.reset();
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

bool AudioOutput::running() const {
    return m_running.load();
}

} // namespace swf::sound
