#include "swf/render/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <mutex>

namespace swf::render::detail {

namespace {

// The codec ids of DefineVideoStream.
enum : std::uint8_t { kSorensonH263 = 2, kScreenVideo = 3, kVp6 = 4, kVp6Alpha = 5, kScreenVideo2 = 6 };

AVCodecID codecOf(std::uint8_t id) {
    switch (id) {
    case kSorensonH263:
        return AV_CODEC_ID_FLV1;
    case kScreenVideo:
        return AV_CODEC_ID_FLASHSV;
    case kVp6:
        return AV_CODEC_ID_VP6F;
    case kVp6Alpha:
        return AV_CODEC_ID_VP6A;
    case kScreenVideo2:
        return AV_CODEC_ID_FLASHSV2;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Whether a frame can be decoded without the frames before it: an intra picture of Sorenson
// H.263 (picture type 0 after the start code, version, temporal reference and size) or of VP6
// (frame mode bit clear; VP6 with alpha has the offset of its alpha data first). Screen video
// frames may leave blocks as they were, so only a stream's first frame is taken as a key.
bool isKeyFrame(std::uint8_t codec, const std::vector<std::uint8_t> &data) {
    if (codec == kVp6 || codec == kVp6Alpha) {
        const std::size_t at = codec == kVp6Alpha ? 3 : 0;
        return data.size() > at && !(data[at] & 0x80);
    }
    if (codec != kSorensonH263 || data.size() < 5)
        return false;
    std::size_t bit = 17 + 5 + 8; // start code, version, temporal reference
    auto read = [&](int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++bit) {
            const std::size_t byte = bit / 8;
            v = (v << 1) | (byte < data.size() ? (data[byte] >> (7 - bit % 8)) & 1u : 0u);
        }
        return v;
    };
    const unsigned size = read(3);
    if (size == 0)
        bit += 16; // width and height in a byte each
    else if (size == 1)
        bit += 32; // in two bytes each
    return bit + 2 <= data.size() * 8 && read(2) == 0;
}

std::uint8_t clampByte(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Studio-range BT.601 Y'CbCr to RGB, rounded to the nearest level (16-bit fixed point); each
// chroma sample covers its 2x2 pixels.
QRgb yuvToRgb(int y, int u, int v, int alpha) {
    const int c = 76309 * (y - 16) + 32768, d = u - 128, e = v - 128;
    const int r = clampByte((c + 104597 * e) >> 16), g = clampByte((c - 25675 * d - 53279 * e) >> 16),
              b = clampByte((c + 132201 * d) >> 16);
    // Premultiplied, as every picture the renderer draws.
    return qRgba(r * alpha / 255, g * alpha / 255, b * alpha / 255, alpha);
}

// The decoded frame as a premultiplied ARGB32 picture; null for a pixel format we do not take.
QImage toImage(const AVFrame &f) {
    if (f.width <= 0 || f.height <= 0 || f.width > kMaxVideoSide || f.height > kMaxVideoSide)
        return {};
    const auto format = static_cast<AVPixelFormat>(f.format);
    QImage img(f.width, f.height, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVA420P:
        for (int y = 0; y < f.height; ++y) {
            const std::uint8_t *py = f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0];
            const std::uint8_t *pu = f.data[1] + static_cast<std::ptrdiff_t>(y / 2) * f.linesize[1];
            const std::uint8_t *pv = f.data[2] + static_cast<std::ptrdiff_t>(y / 2) * f.linesize[2];
            const std::uint8_t *pa = format == AV_PIX_FMT_YUVA420P
                                         ? f.data[3] + static_cast<std::ptrdiff_t>(y) * f.linesize[3]
                                         : nullptr;
            auto *out = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < f.width; ++x)
                out[x] = yuvToRgb(py[x], pu[x / 2], pv[x / 2], pa ? pa[x] : 255);
        }
        return img;
    case AV_PIX_FMT_BGR24:
        for (int y = 0; y < f.height; ++y) {
            const std::uint8_t *p = f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0];
            auto *out = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < f.width; ++x)
                out[x] = qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
        }
        return img;
    default:
        return {};
    }
}

} // namespace

struct VideoStream::Decoder {
    AVCodecContext *context = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    std::vector<std::uint8_t> buffer; // the packet's bytes with the padding the decoders read past

    ~Decoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
};

VideoStream::VideoStream(const format::DefineVideoStream &definition) : m_definition(definition) {}

VideoStream::~VideoStream() = default;

void VideoStream::addFrame(std::uint16_t number, std::vector<std::uint8_t> data) {
    const std::size_t size = data.size();
    if (m_frames.emplace(number, std::move(data)).second)
        m_dataBytes += size;
}

bool VideoStream::decodeInto(const std::vector<std::uint8_t> &data) {
    Decoder &d = *m_decoder;
    d.buffer.assign(data.begin(), data.end());
    d.buffer.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    d.packet->data = d.buffer.data();
    d.packet->size = static_cast<int>(data.size());
    if (avcodec_send_packet(d.context, d.packet) < 0)
        return false;
    bool got = false;
    while (avcodec_receive_frame(d.context, d.frame) == 0) {
        QImage img = toImage(*d.frame);
        av_frame_unref(d.frame);
        if (!img.isNull()) {
            m_picture = std::move(img);
            got = true;
        }
    }
    return got;
}

const QImage *VideoStream::picture(std::uint16_t number) {
    if (m_broken || m_frames.empty())
        return nullptr;
    // The frame shown is the last one the stream has at or before the number.
    auto last = m_frames.upper_bound(number);
    if (last == m_frames.begin())
        return nullptr;
    --last;
    const int target = last->first;
    if (target == m_decoded)
        return m_picture.isNull() ? nullptr : &m_picture;
    // The last key frame at or before the frame asked for; going forward, only one past what the
    // decoder has is a shorter way there.
    const bool forward = m_decoder && target > m_decoded;
    int key = -1;
    for (auto it = last;; --it) {
        if (forward && it->first <= m_decoded)
            break;
        if (it == m_frames.begin() || isKeyFrame(m_definition.codecId, it->second)) {
            key = it->first;
            break;
        }
    }
    if (!m_decoder || target < m_decoded) {
        static std::once_flag quiet;
        std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
        const AVCodec *codec = avcodec_find_decoder(codecOf(m_definition.codecId));
        if (!codec) {
            m_broken = true;
            return nullptr;
        }
        m_decoder = std::make_unique<Decoder>();
        Decoder &d = *m_decoder;
        d.context = avcodec_alloc_context3(codec);
        d.packet = av_packet_alloc();
        d.frame = av_frame_alloc();
        if (!d.context || !d.packet || !d.frame) {
            m_decoder.reset();
            m_broken = true;
            return nullptr;
        }
        d.context->thread_count = 1;
        // The old player's H.263 decoder rounds as the floating-point AAN inverse DCT does.
        d.context->idct_algo = FF_IDCT_FAAN;
        // Every codec's frames carry their own size; Screen video refuses frames of another size than
        // the context's, so none is set.
        // VP6 in a SWF file has no crop byte before each frame, as it has in FLV files: the
        // decoder takes it from the extra data, zero here.
        if (m_definition.codecId == kVp6 || m_definition.codecId == kVp6Alpha) {
            d.context->extradata = static_cast<std::uint8_t *>(av_mallocz(1 + AV_INPUT_BUFFER_PADDING_SIZE));
            d.context->extradata_size = d.context->extradata ? 1 : 0;
        }
        if (avcodec_open2(d.context, codec, nullptr) < 0) {
            m_decoder.reset();
            m_broken = true;
            return nullptr;
        }
        m_decoded = -1;
        m_picture = QImage();
    }
    const int from = std::max(key, m_decoded + 1);
    // Decoding is bounded per picture: a movie that leaps about a long stream catches up over the
    // next pictures instead of stalling one.
    int budget = kMaxFramesPerPicture;
    for (auto it = m_frames.lower_bound(static_cast<std::uint16_t>(from));
         it != m_frames.end() && it->first <= target; ++it) {
        decodeInto(it->second);
        m_decoded = it->first;
        if (--budget == 0)
            break;
    }
    return m_picture.isNull() ? nullptr : &m_picture;
}

} // namespace swf::render::detail
