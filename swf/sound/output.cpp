/*
 * Hands the mix over to the audio device. RingBuffer is a mutex-guarded ring of interleaved stereo
 * int16 frames indexed by two ever-growing counters: fill is write minus read, and a slot is a
 * counter modulo capacity. AudioOutput starts a QThread and builds a push-mode QAudioSink on it. A
 * 10 ms timer on that thread moves as many frames from the ring as the sink has room for.
 * Construction blocks until the sink is set up, and destruction blocks until it is stopped on its
 * own thread.
 */
#include "swf/sound/output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace swf::sound {

// m_data holds two samples per frame; capacity is counted in frames.
RingBuffer::RingBuffer(std::size_t frames) : m_data(frames * 2), m_capacity(frames) {}

std::size_t RingBuffer::fill() const {
    std::lock_guard lock(m_mutex);
    return std::size_t(m_write - m_read);
}

std::size_t RingBuffer::write(std::span<const std::int16_t> frames) {
    std::lock_guard lock(m_mutex);
    // Copies no more than the free space. With capacity 44100, fill 44000 and 400 frames offered,
    // 100 are copied and 100 is returned. An odd trailing sample is ignored.
    const std::size_t n = std::min(frames.size() / 2, m_capacity - std::size_t(m_write - m_read));
    for (std::size_t k = 0; k < n; ++k, ++m_write) {
        // Unwrapped counters tell full from empty: write - read is capacity when full and 0 when
        // empty.
        const std::size_t at = std::size_t(m_write % m_capacity) * 2;
        m_data[at] = frames[2 * k];
        m_data[at + 1] = frames[2 * k + 1];
    }
    return n;
}

std::size_t RingBuffer::read(std::span<std::int16_t> out) {
    std::lock_guard lock(m_mutex);
    // Limited by both the room in out and the frames written but not yet read.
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
    // Only the read position moves; the dropped frames become free space.
    m_read = m_write;
}

// On the audio thread: the sink in push mode, topped up from the ring buffer by a timer.
struct AudioOutput::Worker {
    std::unique_ptr<QAudioSink> sink;
    QIODevice *io = nullptr;
    std::unique_ptr<QTimer> timer;
    std::vector<std::int16_t> scratch;
};

AudioOutput::AudioOutput(std::shared_ptr<RingBuffer> ring, LogFunction log)
    : m_ring(std::move(ring)), m_log(std::move(log)), m_worker(std::make_unique<Worker>()) {
    // With no device m_thread stays null, so the destructor returns at once and running() stays
    // false.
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

    // The sink and its timer must live on the thread that services them, so m_context is moved
    // there and invokeMethod runs the setup lambda on it.
    m_thread = new QThread;
    m_thread->setObjectName("audio output");
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_context,
        [this, device, format] {
            m_worker->sink = std::make_unique<QAudioSink>(device, format);
            QAudioSink *sink = m_worker->sink.get();
            // About 60 ms in the device; the ring buffer holds the rest.
            sink->setBufferSize(44100 * 4 * 60 / 1000);
            // exchange(false) logs the failure only once. An underrun is not a failure; it only
            // means the ring ran dry.
            QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink](QAudio::State) {
                if (sink->error() != QAudio::NoError && sink->error() != QAudio::UnderrunError &&
                    m_running.exchange(false) && m_log)
                    m_log("audio output failed: sound is decoded and dropped");
            });
            // Push mode: start() returns the device that the timer writes frames into.
            m_worker->io = sink->start();
            m_worker->timer = std::make_unique<QTimer>();
            m_worker->timer->setInterval(10);
            QObject::connect(m_worker->timer.get(), &QTimer::timeout, m_worker->timer.get(), [this] {
                Worker &w = *m_worker;
                // bytesFree is clamped at 0 and divided by 4, so only whole frames are requested.
                const std::size_t frames = std::size_t(std::max<qsizetype>(0, w.sink->bytesFree())) / 4;
                if (!w.io || frames == 0)
                    return;
                w.scratch.resize(frames * 2);
                const std::size_t got = m_ring->read(w.scratch);
                if (got > 0)
                    w.io->write(reinterpret_cast<const char *>(w.scratch.data()), qint64(got * 4));
            });
            m_worker->timer->start();
            const bool ok = sink->error() == QAudio::NoError && sink->state() != QAudio::StoppedState;
            // The sink's buffer size in frames, reported as latency beyond the ring.
            m_latency = std::size_t(std::max<qsizetype>(0, sink->bufferSize())) / 4;
            m_running = ok;
            if (m_log)
                m_log("audio output " + device.description().toStdString() + ", buffer " +
                      std::to_string(m_latency.load() * 1000 / 44100) + " ms");
            if (!ok && m_log)
                m_log("audio output " + device.description().toStdString() +
                      " did not open: sound is decoded and dropped");
        },
        Qt::BlockingQueuedConnection);
}

// The timer and sink are torn down on the thread that owns them before that thread quits.
// m_context is deleted only after wait(), when no slot can still run on it.
AudioOutput::~AudioOutput() {
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_worker->timer.reset();
            if (m_worker->sink)
                m_worker->sink->stop();
            m_worker->sink.reset();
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
