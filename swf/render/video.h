// Embedded video: the frames of a DefineVideoStream, decoded with libavcodec in stream order.
#pragma once

#include "swf/format/records.h"

#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace swf::render::detail {

// The largest picture a stream may decode to (pixels a side); larger frames are not shown.
inline constexpr int kMaxVideoSide = 4096;
// Frames decoded at most for one picture.
inline constexpr int kMaxFramesPerPicture = 256;

// One video stream of a movie. Frames are kept as their tags give them; a picture is decoded
// when it is asked for, from the decoder's last frame onwards or from the last key frame before
// it, whichever is nearer (inter frames depend on the frames before them back to a key frame).
class VideoStream {
public:
    explicit VideoStream(const format::DefineVideoStream &definition);
    ~VideoStream();
    VideoStream(const VideoStream &) = delete;
    VideoStream &operator=(const VideoStream &) = delete;

    const format::DefineVideoStream &definition() const { return m_definition; }
    // A VideoFrame tag's data; a second frame with a number already held is ignored.
    void addFrame(std::uint16_t number, std::vector<std::uint8_t> data);
    // The picture shown at frame `number`: that of the last frame at or before it. Null when the
    // stream holds no such frame, its codec has no decoder, or the data does not decode.
    // Premultiplied ARGB32, in the codec's own size.
    const QImage *picture(std::uint16_t number);
    // Bytes of frame data held (for the caches' budget).
    std::size_t dataBytes() const { return m_dataBytes; }

private:
    struct Decoder;
    bool decodeInto(const std::vector<std::uint8_t> &data);

    format::DefineVideoStream m_definition;
    std::map<std::uint16_t, std::vector<std::uint8_t>> m_frames;
    std::size_t m_dataBytes = 0;
    std::unique_ptr<Decoder> m_decoder;
    int m_decoded = -1; // number of the last frame given to the decoder
    bool m_broken = false;
    QImage m_picture;
};

} // namespace swf::render::detail
