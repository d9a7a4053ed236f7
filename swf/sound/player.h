// The face the engine calls for sound: the mixer (see mixer.h for every control) plus its output.
// Lives on the GUI thread; a timer there renders the mix ahead into a ring buffer that a Qt audio
// sink on its own thread plays. Without a device (as in CI) sound is decoded, mixed and dropped in
// step with the wall clock, so streams and completions behave as with a device.
#pragma once

#include "swf/sound/mixer.h"

#include <QElapsedTimer>

#include <memory>

class QTimer;

namespace swf::sound {

class AudioOutput;
class RingBuffer;

class SoundPlayer : public Mixer {
public:
    enum class Output {
        Device, // the default audio output, or decode-and-drop when there is none
        Pull,   // no device and no timer: the caller pulls the mix with render() (tests)
    };

    explicit SoundPlayer(Output output = Output::Device, LogFunction log = {});
    ~SoundPlayer() override;

    // Sound reaches an audio device.
    bool hasDevice() const;
    // Tops the output up; the player's timer calls it, the engine may call it after starting
    // sounds to shorten the wait.
    void pump();

    // How far the mix is rendered ahead of the device.
    static constexpr int kAheadMs = 100;

protected:
    std::uint64_t heardFrames() const override;
    void afterStopAll() override;

private:
    Output m_output;
    std::shared_ptr<RingBuffer> m_ring;
    std::unique_ptr<AudioOutput> m_device;
    std::unique_ptr<QTimer> m_timer;
    QElapsedTimer m_wallClock;    // decode-and-drop: frames due follow the wall clock
    std::uint64_t m_wallBase = 0; // renderedFrames() when m_wallClock started
};

} // namespace swf::sound
