// The sound decoders and the mixer: the input's first bytes give a DefineSound's format, rate,
// sample size, channels and sample count and a SoundInfo's points and loops; the rest is the
// sound data, decoded, then started twice and mixed.
#include "swf/sound/decode.h"
#include "swf/sound/mixer.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 8)
        return 0;
    swf::format::DefineSound sound;
    sound.id = 1;
    sound.format = data[0] >> 4;
    sound.rate = (data[0] >> 2) & 3;
    sound.is16Bit = data[0] & 2;
    sound.stereo = data[0] & 1;
    std::uint32_t count;
    std::memcpy(&count, data + 1, 4);
    sound.sampleCount = count;
    swf::format::SoundInfo info;
    if (data[5] & 1)
        info.loopCount = static_cast<std::uint16_t>(data[6]);
    if (data[5] & 2)
        info.inPoint = std::uint32_t(data[7]) * 97;
    if (data[5] & 4)
        info.outPoint = std::uint32_t(data[7]) * 389;
    if (data[5] & 8)
        info.envelope = std::vector<swf::format::SoundEnvelopePoint>{{0, 32768, 0}, {4410, 0, 32768}};
    info.syncNoMultiple = data[5] & 16;
    sound.data.assign(data + 8, data + size);
    swf::sound::decodeSound(sound);
    swf::sound::Mixer mixer;
    mixer.startEventSound(sound.id, sound, info, 7);
    mixer.setPan(7, -50);
    mixer.startSound(swf::sound::kNoTimeline, sound.id, sound, 0.01, 2);
    mixer.render(4096);
    mixer.timelineRemoved(7);
    mixer.render(2048);
    return 0;
}
