// The streaming sound of one timeline: its SoundStreamHead and the SoundStreamBlock of each
// frame, and a decoder that plays the blocks from a given frame on.
#pragma once

#include "swf/format/records.h"
#include "swf/sound/mp3.h"
#include "swf/sound/pcm.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace swf::sound {

class StreamSound {
public:
    struct Block {
        int frame = 1; // 1-based frame of the timeline
        std::vector<std::uint8_t> data;
    };

    // blocks in any order; a second block for the same frame is ignored.
    StreamSound(const format::SoundStreamHead &head, std::vector<Block> blocks);

    // The stream of a timeline (the root's tags or a DefineSprite's tags), copied out of them;
    // nullptr when the timeline has no SoundStreamHead or no block.
    static std::shared_ptr<const StreamSound> fromTags(std::span<const format::Tag> tags);

    const format::SoundStreamHead &head() const { return m_head; }
    const Block *blockAt(int frame) const;
    // The last frame of the run of frames with blocks that starts at frame (frame - 1 if frame
    // has no block).
    int runEnd(int frame) const;
    double rate() const;

private:
    format::SoundStreamHead m_head;
    std::vector<Block> m_blocks; // sorted by frame
};

// Decodes the blocks of a stream one frame after the other, from a start frame to the end of
// its run of blocks. MP3 is decoded continuously across blocks, as it was encoded.
class StreamDecoder {
public:
    StreamDecoder(std::shared_ptr<const StreamSound> stream, int startFrame);

    struct Chunk {
        int frame = 0;
        std::size_t nominalFrames = 0; // the block's share of the timeline, in stream samples
    };
    // Appends the next block's samples to out (interleaved, channels()); false after the run.
    bool next(std::vector<std::int16_t> &out, Chunk &chunk);

    double rate() const;
    int channels() const;
    // What went wrong so far (first problem only), empty when nothing did.
    const std::string &note() const { return m_note; }

private:
    std::shared_ptr<const StreamSound> m_stream;
    int m_frame;
    int m_end;
    std::unique_ptr<Mp3Decoder> m_mp3;
    std::size_t m_skip = 0; // MP3 samples still to drop (SeekSamples of the start block)
    std::string m_note;
};

} // namespace swf::sound
