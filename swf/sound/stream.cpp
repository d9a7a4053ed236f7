/*
 * Collects a timeline's streaming sound and decodes it frame by frame. fromTags numbers frames
 * from 1 by counting ShowFrame, keeps the first SoundStreamHead and every block after it. The
 * constructor sorts blocks by frame and keeps the first per frame, which blockAt and runEnd need
 * for their binary search. A StreamDecoder plays one run of consecutive frames, one block per
 * next() call, and records the first problem as a note.
 */
#include "swf/sound/stream.h"

#include "swf/sound/decode.h"

#include <algorithm>

namespace swf::sound {

StreamSound::StreamSound(const format::SoundStreamHead &head, std::vector<Block> blocks)
    : m_head(head), m_blocks(std::move(blocks)) {
    // A stable sort followed by unique keeps, for each frame, the block given first.
    std::stable_sort(m_blocks.begin(), m_blocks.end(),
                     [](const Block &a, const Block &b) { return a.frame < b.frame; });
    m_blocks.erase(std::unique(m_blocks.begin(), m_blocks.end(),
                               [](const Block &a, const Block &b) { return a.frame == b.frame; }),
                   m_blocks.end());
}

std::shared_ptr<const StreamSound> StreamSound::fromTags(std::span<const format::Tag> tags) {
    const format::SoundStreamHead *head = nullptr;
    std::vector<Block> blocks;
    // Blocks seen before the head are ignored, and so is any later head.
    int frame = 1;
    for (const format::Tag &tag : tags) {
        if (std::holds_alternative<format::ShowFrame>(tag))
            ++frame;
        else if (const auto *h = std::get_if<format::SoundStreamHead>(&tag); h && !head)
            head = h;
        else if (const auto *b = std::get_if<format::SoundStreamBlock>(&tag); b && head)
            blocks.push_back({frame, b->data});
    }
    if (!head || blocks.empty())
        return nullptr;
    return std::make_shared<const StreamSound>(*head, std::move(blocks));
}

const StreamSound::Block *StreamSound::blockAt(int frame) const {
    const auto it = std::lower_bound(m_blocks.begin(), m_blocks.end(), frame,
                                     [](const Block &b, int f) { return b.frame < f; });
    // Only an exact frame match counts; a gap returns nullptr.
    return it != m_blocks.end() && it->frame == frame ? &*it : nullptr;
}

int StreamSound::runEnd(int frame) const {
    auto it = std::lower_bound(m_blocks.begin(), m_blocks.end(), frame,
                               [](const Block &b, int f) { return b.frame < f; });
    // For blocks at 3, 4, 5 and 7: runEnd(3) is 5, runEnd(7) is 7 and runEnd(6) is 5.
    if (it == m_blocks.end() || it->frame != frame)
        return frame - 1;
    while (std::next(it) != m_blocks.end() && std::next(it)->frame == it->frame + 1)
        ++it;
    return it->frame;
}

double StreamSound::rate() const {
    return sampleRate(m_head.streamRate);
}

StreamDecoder::StreamDecoder(std::shared_ptr<const StreamSound> stream, int startFrame)
    : m_stream(std::move(stream)), m_frame(startFrame), m_end(m_stream->runEnd(startFrame)) {
    if (m_stream->head().compression != codec::kMp3)
        return;
    m_mp3 = std::make_unique<Mp3Decoder>();
    // Playback that starts at a block skips the part of its first MP3 frame that belongs to
    // earlier frames.
    if (const StreamSound::Block *block = m_stream->blockAt(startFrame); block && block->data.size() >= 4) {
        // Bytes 2-3 of an MP3 block are a little-endian signed seek count; zero or negative values
        // skip nothing.
        const int seek = std::int16_t(std::uint16_t(block->data[2] | (block->data[3] << 8)));
        m_skip = seek > 0 ? std::size_t(seek) : 0;
    }
}

double StreamDecoder::rate() const {
    // Until the MP3 decoder has seen a frame, rate and channels come from the stream head.
    return m_mp3 && m_mp3->rate() > 0 ? m_mp3->rate() : m_stream->rate();
}

int StreamDecoder::channels() const {
    if (m_mp3 && m_mp3->channels() > 0)
        return m_mp3->channels();
    return m_stream->head().streamStereo ? 2 : 1;
}

bool StreamDecoder::next(std::vector<std::int16_t> &out, Chunk &chunk) {
    if (m_frame > m_end)
        return false;
    // Every frame from the start to m_end has a block by runEnd's construction, so block is
    // non-null here.
    const StreamSound::Block *block = m_stream->blockAt(m_frame);
    const format::SoundStreamHead &head = m_stream->head();
    chunk.frame = m_frame;
    const std::span<const std::uint8_t> data(block->data);
    switch (head.compression) {
    case codec::kMp3: {
        if (data.size() < 4) {
            // A block too short for its 4-byte header adds no samples and no timeline share.
            chunk.nominalFrames = 0;
            break;
        }
        // Bytes 0-1 give the block's sample count. It is the block's timeline share, whatever the
        // decoder yields for this block.
        chunk.nominalFrames = std::size_t(data[0] | (data[1] << 8));
        std::vector<std::int16_t> decoded;
        // Only the first error is kept as the note. Samples decoded before the error are still
        // appended.
        if (!m_mp3->decode(data.subspan(4), decoded) && m_note.empty())
            m_note = m_mp3->error();
        const std::size_t ch = std::size_t(channels());
        // The skip can span blocks: with 576 frames to skip and 400 decoded, all 400 are dropped
        // and 176 carry over.
        const std::size_t drop = std::min(m_skip, decoded.size() / ch);
        m_skip -= drop;
        out.insert(out.end(), decoded.begin() + std::ptrdiff_t(drop * ch), decoded.end());
        break;
    }
    case codec::kAdpcm: {
        DecodeResult r = decodeAdpcm(data, m_stream->rate(), head.streamStereo);
        if (!r.note.empty() && m_note.empty())
            m_note = r.note;
        chunk.nominalFrames = r.pcm.frames();
        out.insert(out.end(), r.pcm.samples.begin(), r.pcm.samples.end());
        break;
    }
    case codec::kPcmNative:
    case codec::kPcmLittleEndian: {
        Pcm pcm = decodeUncompressed(data, m_stream->rate(), head.stream16Bit, head.streamStereo);
        chunk.nominalFrames = pcm.frames();
        out.insert(out.end(), pcm.samples.begin(), pcm.samples.end());
        break;
    }
    default:
        if (m_note.empty())
            m_note = "streaming sound format " + std::to_string(head.compression) +
                     " is not decoded; playing silence";
        // Unsupported formats yield sampleCount frames of silence, so timing stays as if the
        // stream were played.
        chunk.nominalFrames = head.sampleCount;
        out.insert(out.end(), std::size_t(head.sampleCount) * std::size_t(channels()), 0);
        break;
    }
    ++m_frame;
    return true;
}

} // namespace swf::sound
