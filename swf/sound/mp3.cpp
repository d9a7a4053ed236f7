/*
 * Wraps one libmpg123 handle in feed mode, so MP3 bytes can arrive in pieces of any size and
 * decoded 16-bit samples are appended as soon as whole frames are ready. The constructor sets up
 * the handle once. decode() feeds it and drains it, records rate and channels from the first
 * format report, and latches any failure so that later calls return false at once. decodeMp3
 * drives one decoder over a whole buffer in 16 KiB pieces and stops soon after maxFrames frames
 * exist.
 */
#include "swf/sound/mp3.h"

#include <mpg123.h>

#include <mutex>

namespace swf::sound {

// Owns the mpg123 handle. failed is set by a construction, feed, read or format-change error, and
// from then on decode() refuses all input.
struct Mp3Decoder::Handle {
    mpg123_handle *mh = nullptr;
    bool failed = false;
    ~Handle() {
        if (mh)
            mpg123_delete(mh);
    }
};

Mp3Decoder::Mp3Decoder() : m_handle(std::make_unique<Handle>()) {
    static std::once_flag once;
    // mpg123_init is process-wide, so call_once runs it once, even when decoders are constructed
    // from several threads.
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    m_handle->mh = mpg123_new(nullptr, &err);
    // On failure the object stays inert rather than throwing: failed is set, so decode() returns
    // before it touches the null handle.
    if (!m_handle->mh) {
        m_error = std::string("MP3 decoder unavailable: ") + mpg123_plain_strerror(err);
        m_handle->failed = true;
        return;
    }
    mpg123_handle *mh = m_handle->mh;
    // Raw decoder output: SWF carries its own SeekSamples, and its frames have no info frame.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Clears every accepted output format. The loop then re-enables each supported rate, mono or
    // stereo, but only as signed 16-bit, so read bytes can always be taken as int16 samples.
    mpg123_format_none(mh);
    const long *rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // Feed mode: input only ever arrives through mpg123_feed in decode().
    if (mpg123_open_feed(mh) != MPG123_OK) {
        m_error = std::string("MP3 decoder: ") + mpg123_strerror(mh);
        m_handle->failed = true;
    }
}

Mp3Decoder::~Mp3Decoder() = default;

bool Mp3Decoder::decode(std::span<const std::uint8_t> bytes, std::vector<std::int16_t> &out) {
    if (m_handle->failed)
        return false;
    mpg123_handle *mh = m_handle->mh;
    // An empty span feeds nothing and only drains what is already buffered.
    if (!bytes.empty() && mpg123_feed(mh, bytes.data(), bytes.size()) != MPG123_OK) {
        m_error = std::string("MP3 decoder: ") + mpg123_strerror(mh);
        m_handle->failed = true;
        return false;
    }
    unsigned char buffer[8192];
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(mh, buffer, sizeof buffer, &done);
        if (done > 0) {
            const auto *s = reinterpret_cast<const std::int16_t *>(buffer);
            // done counts bytes, so 4608 bytes become 2304 int16 samples, which is 1152 stereo
            // frames.
            out.insert(out.end(), s, s + done / 2);
        }
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            // The first NEW_FORMAT sets rate and channels; a later one is accepted only when both
            // are unchanged.
            if (m_channels != 0 && (channels != m_channels || double(rate) != m_rate)) {
                // A format change inside one SWF sound is not playable as one voice.
                m_error = "MP3 stream changes its sample format";
                m_handle->failed = true;
                return false;
            }
            m_rate = double(rate);
            m_channels = channels;
            continue;
        }
        // MPG123_OK means more output may be ready, so reading goes on.
        if (rc == MPG123_OK)
            continue;
        // In feed mode NEED_MORE is the normal end of a call: the buffered input is used up until
        // the next piece arrives.
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE)
            return true;
        m_error = std::string("MP3 decoder: ") + mpg123_strerror(mh);
        m_handle->failed = true;
        return false;
    }
}

Mp3Result decodeMp3(std::span<const std::uint8_t> bytes, std::size_t maxFrames) {
    Mp3Result result;
    Mp3Decoder decoder;
    // Fed in pieces so that a long sound stops decoding once maxFrames are there.
    constexpr std::size_t kPiece = 16384;
    bool ok = true;
    // The loop ends after the first decode error, and at most one piece is decoded past the point
    // where maxFrames is reached.
    for (std::size_t at = 0; at < bytes.size() && ok; at += kPiece) {
        ok = decoder.decode(bytes.subspan(at, std::min(kPiece, bytes.size() - at)), result.pcm.samples);
        if (decoder.channels() > 0 &&
            result.pcm.samples.size() / std::size_t(decoder.channels()) >= maxFrames)
            break;
    }
    // If no frame decoded, the result falls back to 44100 Hz mono.
    result.pcm.rate = decoder.rate() > 0 ? decoder.rate() : 44100;
    result.pcm.channels = decoder.channels() > 0 ? decoder.channels() : 1;
    if (!ok)
        result.note = decoder.error();
    else if (result.pcm.samples.empty() && !bytes.empty())
        result.note = "MP3 data holds no decodable frame";
    // The last piece can overshoot. With maxFrames 1000 and 2600 stereo samples (1300 frames), the
    // samples are cut to 2000.
    if (result.pcm.frames() > maxFrames)
        result.pcm.samples.resize(maxFrames * std::size_t(result.pcm.channels));
    return result;
}

} // namespace swf::sound
