#if defined(TOVALY_HAVE_SWF_DISPLAY) && defined(TOVALY_HAVE_SWF_SOUND)
#include "moviehost/soundbridge.h"

namespace moviehost {

namespace sd = swf::display;

sd::SoundInstance SoundBridge::startEventSound(sd::SoundTimeline owner, std::uint16_t soundId,
                                               const swf::format::DefineSound &sound,
                                               const swf::format::SoundInfo &info)
{
    return m_mixer.startEventSound(soundId, sound, info, owner);
}

void SoundBridge::streamEnterFrame(sd::SoundTimeline timeline, const sd::SoundStreamDef &stream, int frame)
{
    auto &prepared = m_streams[&stream];
    if (!prepared) {
        std::vector<swf::sound::StreamSound::Block> blocks;
        blocks.reserve(stream.blocks.size());
        for (const auto &b : stream.blocks)
            blocks.push_back({b.frame, b.data});
        prepared = std::make_shared<const swf::sound::StreamSound>(stream.head, std::move(blocks));
    }
    m_mixer.streamEnterFrame(timeline, prepared, frame);
}

void SoundBridge::stopStream(sd::SoundTimeline timeline) { m_mixer.stopStream(timeline); }

std::optional<int> SoundBridge::streamSyncFrame(sd::SoundTimeline timeline) const
{
    return m_mixer.streamSyncFrame(timeline);
}

void SoundBridge::timelineRemoved(sd::SoundTimeline timeline) { m_mixer.timelineRemoved(timeline); }

void SoundBridge::stopAll() { m_mixer.stopAll(); }

void SoundBridge::movieUnloaded()
{
    m_mixer.reset();
    m_streams.clear();
}

sd::SoundInstance SoundBridge::startSound(sd::SoundTimeline owner, std::uint16_t soundId,
                                          const swf::format::DefineSound &sound, double secondOffset, int loops)
{
    return m_mixer.startSound(owner, soundId, sound, secondOffset, loops);
}

void SoundBridge::stopSounds(sd::SoundTimeline owner, std::optional<std::uint16_t> soundId)
{
    m_mixer.stopSounds(owner, soundId);
}

std::optional<double> SoundBridge::positionMs(sd::SoundInstance instance) const { return m_mixer.positionMs(instance); }

std::vector<sd::FinishedSoundInstance> SoundBridge::takeFinished()
{
    std::vector<sd::FinishedSoundInstance> out;
    for (const auto &f : m_mixer.takeFinished())
        out.push_back({f.instance, f.owner});
    return out;
}

void SoundBridge::setVolume(sd::SoundTimeline owner, double percent) { m_mixer.setVolume(owner, percent); }
double SoundBridge::volume(sd::SoundTimeline owner) const { return m_mixer.volume(owner); }
void SoundBridge::setPan(sd::SoundTimeline owner, double pan) { m_mixer.setPan(owner, pan); }
double SoundBridge::pan(sd::SoundTimeline owner) const { return m_mixer.pan(owner); }

void SoundBridge::setTransform(sd::SoundTimeline owner, const sd::SoundMatrix &m)
{
    m_mixer.setTransform(owner, {m.ll, m.lr, m.rr, m.rl});
}

sd::SoundMatrix SoundBridge::transform(sd::SoundTimeline owner) const
{
    const auto t = m_mixer.transform(owner);
    return {t.ll, t.lr, t.rr, t.rl};
}

} // namespace moviehost
#endif
