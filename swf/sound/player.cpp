/*
 * Connects the Mixer to an output. In Device mode a 15 ms timer on the constructing thread calls
 * pump(). pump() keeps the ring about kAheadMs of mix ahead of the device or, with no working
 * device, renders and discards the frames the wall clock says are due. heardFrames() subtracts
 * what is still queued in the ring and the device from what was rendered. afterStopAll() empties
 * the ring so that stopped sounds go quiet at once.
 */
#include "swf/sound/player.h"

#include "swf/sound/output.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace swf::sound {

namespace {

LogFunction defaultLog() {
    return [](const std::string &line) { qInfo("sound: %s", line.c_str()); };
}

} // namespace

SoundPlayer::SoundPlayer(Output output, LogFunction log)
    : Mixer(log ? log : defaultLog()), m_output(output), m_ring(std::make_shared<RingBuffer>(kRate)) {
    // Pull mode creates no device and no timer, and pump() does nothing; the caller renders
    // directly.
    if (m_output == Output::Pull)
        return;
    m_device = std::make_unique<AudioOutput>(m_ring, log ? log : defaultLog());
    m_wallClock.start();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(15);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { pump(); });
    m_timer->start();
}

// The timer is destroyed first so that pump() cannot fire while the device is being torn down.
SoundPlayer::~SoundPlayer() {
    m_timer.reset();
    m_device.reset();
}

bool SoundPlayer::hasDevice() const {
    return m_device && m_device->running();
}

void SoundPlayer::pump() {
    if (m_output == Output::Pull)
        return;
    std::vector<std::int16_t> scratch;
    if (hasDevice()) {
        // At a rate of 44100 the target is 44100 * 100 / 1000 = 4410 frames; with 1000 queued,
        // 3410 are rendered.
        const std::size_t target = std::size_t(kRate) * kAheadMs / 1000;
        const std::size_t fill = m_ring->fill();
        if (fill >= target)
            return;
        scratch = render(target - fill);
        m_ring->write(scratch);
        // Rebasing the wall clock at every device top-up lets the no-device path continue from the
        // current rendered count if the device stops running.
        m_wallClock.restart();
        m_wallBase = renderedFrames();
        return;
    }
    // No device: mix what the wall clock says is due and drop it; a long stall is not caught up.
    const auto due = std::uint64_t(m_wallClock.nsecsElapsed() / 1000) * kRate / 1000000;
    std::uint64_t missing = m_wallBase + due > renderedFrames() ? m_wallBase + due - renderedFrames() : 0;
    // Catch-up is capped at kRate frames: after a long stall m_wallBase moves forward so the
    // excess is never rendered.
    if (missing > std::uint64_t(kRate)) {
        m_wallBase += missing - kRate;
        missing = kRate;
    }
    if (missing > 0)
        render(std::size_t(missing));
}

std::uint64_t SoundPlayer::heardFrames() const {
    const std::uint64_t rendered = renderedFrames();
    if (!hasDevice())
        return rendered;
    // Frames still in the ring or the device buffer have been rendered but not heard yet.
    const std::uint64_t pending = m_ring->fill() + m_device->deviceLatencyFrames();
    return rendered > pending ? rendered - pending : 0;
}

void SoundPlayer::afterStopAll() {
    m_ring->flush();
}

} // namespace swf::sound
