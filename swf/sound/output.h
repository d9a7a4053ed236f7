// Audio output through Qt Multimedia: a QAudioSink on its own thread pulls 44.1 kHz stereo
// 16-bit frames from a ring buffer that the GUI thread fills. Internal to swf/sound.
#pragma once

#include "swf/sound/pcm.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class QThread;
class QObject;

namespace swf::sound {

// Stereo frames; one producer (the GUI thread) and one consumer (the audio thread).
class RingBuffer {
public:
    explicit RingBuffer(std::size_t frames);
    std::size_t capacity() const { return m_capacity; }
    std::size_t fill() const;
    // Copies as many frames as fit; returns how many.
    std::size_t write(std::span<const std::int16_t> frames);
    // Copies up to out.size() / 2 frames; returns how many.
    std::size_t read(std::span<std::int16_t> out);
    // Drops everything not read yet.
    void flush();

private:
    mutable std::mutex m_mutex;
    std::vector<std::int16_t> m_data;
    std::size_t m_capacity;
    std::uint64_t m_read = 0, m_write = 0; // frames, ever increasing
};

class AudioOutput {
public:
    AudioOutput(std::shared_ptr<RingBuffer> ring, LogFunction log);
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    // False when there is no output device or it failed to open (then or later).
    bool running() const;
    // Frames the device holds beyond the ring buffer (its own buffer).
    std::size_t deviceLatencyFrames() const { return m_latency.load(); }

private:
    struct Worker;
    std::shared_ptr<RingBuffer> m_ring;
    LogFunction m_log;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives on m_thread
    std::unique_ptr<Worker> m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<std::size_t> m_latency{0};
};

} // namespace swf::sound
