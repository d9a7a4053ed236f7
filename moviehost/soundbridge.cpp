/*
 * Adapts the display layer's SoundSink calls onto a sound Mixer. Calls that start or change sounds
 * go through mixer(), which builds the mixer on first use when a factory was given. Calls that
 * stop, query or clean up use m_mixer directly and do nothing, or report nothing, while no mixer
 * exists. Each stream definition is converted once into a shared StreamSound, kept until
 * movieUnloaded.
 */
#include "moviehost/soundbridge.h"

namespace moviehost {

namespace sd = swf::display;

swf::sound::Mixer &SoundBridge::mixer() {
    // With the reference constructor m_mixer is set from the start and the factory is never
    // called. The factory must return non-null, since the result is dereferenced.
    if (!m_mixer)
        m_mixer = m_makeMixer();
    return *m_mixer;
}

sd::SoundInstance SoundBridge::startEventSound(sd::SoundTimeline owner, std::uint16_t soundId,
                                               const swf::format::DefineSound &sound,
                                               const swf::format::SoundInfo &info) {
    return mixer().startEventSound(soundId, sound, info, owner);
}

void SoundBridge::streamEnterFrame(sd::SoundTimeline timeline, const sd::SoundStreamDef &stream, int frame) {
    // Keyed by the definition's address, so each stream is converted once and reused on every
    // later frame until movieUnloaded clears the map.
    auto &prepared = m_streams[&stream];
    if (!prepared) {
        std::vector<swf::sound::StreamSound::Block> blocks;
        blocks.reserve(stream.blocks.size());
        for (const auto &b : stream.blocks)
            blocks.push_back({b.frame, b.data});
        prepared = std::make_shared<const swf::sound::StreamSound>(stream.head, std::move(blocks));
    }
    mixer().streamEnterFrame(timeline, prepared, frame);
}

void SoundBridge::stopStream(sd::SoundTimeline timeline) {
    if (m_mixer)
        m_mixer->stopStream(timeline);
}

std::optional<int> SoundBridge::streamSyncFrame(sd::SoundTimeline timeline) const {
    return m_mixer ? m_mixer->streamSyncFrame(timeline) : std::nullopt;
}

void SoundBridge::timelineRemoved(sd::SoundTimeline timeline) {
    if (m_mixer)
        m_mixer->timelineRemoved(timeline);
}

void SoundBridge::stopAll() {
    if (m_mixer)
        m_mixer->stopAll();
}

void SoundBridge::movieUnloaded() {
    if (m_mixer)
        m_mixer->reset();
    // Cleared even when no mixer exists, so no pointer key from this movie survives into the next.
    m_streams.clear();
}

sd::SoundInstance SoundBridge::startSound(sd::SoundTimeline owner, std::uint16_t soundId,
                                          const swf::format::DefineSound &sound, double secondOffset,
                                          int loops) {
    return mixer().startSound(owner, soundId, sound, secondOffset, loops);
}

void SoundBridge::stopSounds(sd::SoundTimeline owner, std::optional<std::uint16_t> soundId) {
    if (m_mixer)
        m_mixer->stopSounds(owner, soundId);
}

std::optional<double> SoundBridge::positionMs(sd::SoundInstance instance) const {
    return m_mixer ? m_mixer->positionMs(instance) : std::nullopt;
}

std::vector<sd::FinishedSoundInstance> SoundBridge::takeFinished() {
    std::vector<sd::FinishedSoundInstance> out;
    if (!m_mixer)
        return out;
    for (const auto &f : m_mixer->takeFinished())
        out.push_back({f.instance, f.owner});
    return out;
}

void SoundBridge::setVolume(sd::SoundTimeline owner, double percent) {
    mixer().setVolume(owner, percent);
}

void SoundBridge::setTransform(sd::SoundTimeline owner, const sd::SoundMatrix &m) {
    mixer().setTransform(owner, {m.ll, m.lr, m.rr, m.rl});
}

} // namespace moviehost
