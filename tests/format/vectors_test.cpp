// One table of (SWF version, record, bytes) vectors, each checked in both directions: the writer
// must produce exactly the bytes and the reader must give back exactly the record.
#include "format/example_movie.h"

#include "swf/format/movie.h"

#include <gtest/gtest.h>

#include <memory>

namespace sf = swf::format;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the half-open byte range [from, to) of the example movie. The slices in the table share
// their boundaries, so together they cover one unbroken stretch of that movie.
Bytes example(std::size_t from, std::size_t to) {
    const auto &m = testdata::exampleMovie();
    return Bytes(m.begin() + static_cast<std::ptrdiff_t>(from), m.begin() + static_cast<std::ptrdiff_t>(to));
}

// a is taken by value, so appending b changes only the copy that is returned.
Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One vector is checked both ways: writeTag must produce exactly these bytes, and parsing them
// must give back a record equal to the tag.
struct Vector {
    const char *name;
    // The same SWF version is used for writing and for parsing, because the layout of several
    // records depends on it.
    int version;
    sf::Tag tag;
    Bytes bytes; // RECORDHEADER included
};

// Gives an opaque colour with alpha 255.
sf::Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}

// The four edges add up to (0, 0), so the outline closes at its start (-1000, -500). The bounds
// cover exactly the 2000 by 1000 box that the outline draws.
sf::Tag exampleShape() {
    sf::DefineShape s;
    s.version = 1;
    s.id = 1;
    s.bounds = {-1000, 1000, -500, 500};
    sf::FillStyle red;
    red.color = rgb(255, 0, 0);
    s.shape.styles.fillStyles = {red};
    sf::StyleChangeRecord start;
    start.moveX = -1000;
    start.moveY = -500;
    start.fillStyle1 = 1;
    s.shape.records = {start, sf::StraightEdgeRecord{2000, 0}, sf::StraightEdgeRecord{0, 1000},
                       sf::StraightEdgeRecord{-2000, 0}, sf::StraightEdgeRecord{0, -1000}};
    return s;
}

// Has no glyphs, only a name and flags, as the vector's name "device font" indicates.
sf::Tag exampleFont() {
    sf::DefineFont2 f;
    f.id = 2;
    f.wideCodes = true;
    f.languageCode = 1;
    f.name = "_sans";
    return f;
}

sf::Tag exampleEditText() {
    sf::DefineEditText e;
    e.id = 3;
    e.bounds = {0, 4000, 0, 600};
    e.readOnly = true;
    e.textColor = sf::Rgba{0, 0, 0, 255};
    e.fontId = 2;
    e.fontHeight = 240;
    e.noSelect = true;
    e.border = true;
    e.layout = sf::DefineEditText::Layout{0, 0, 0, 0, 40};
    // The field's variable name is the one that pageActions assigns through "_root.caption".
    e.variableName = "caption";
    return e;
}

// Builds action bytes that embed "_root.caption", the text "Page " followed by the digit for k,
// "_root.page", and k itself. Only k changes between the three sprite frames. '0' + k gives a
// single digit only for k up to 9.
Bytes pageActions(std::uint8_t k) {
    Bytes a = {0x96, 0x17, 0x00, 0x00};
    for (char c : std::string("_root.caption"))
        a.push_back(static_cast<std::uint8_t>(c));
    a.insert(a.end(), {0x00, 0x00, 'P', 'a', 'g', 'e', ' ', static_cast<std::uint8_t>('0' + k), 0x00, 0x1D,
                       0x96, 0x11, 0x00, 0x00});
    for (char c : std::string("_root.page"))
        a.push_back(static_cast<std::uint8_t>(c));
    a.insert(a.end(), {0x00, 0x07, k, 0x00, 0x00, 0x00, 0x1D, 0x07, 0x00});
    return a;
}

// frameCount 3 matches the three ShowFrame tags, and End closes the sprite's tag list.
sf::Tag exampleSprite() {
    sf::DefineSprite s;
    s.id = 4;
    s.frameCount = 3;
    for (std::uint8_t k = 1; k <= 3; ++k) {
        s.tags.push_back(sf::DoAction{pageActions(k)});
        s.tags.push_back(sf::ShowFrame{});
    }
    s.tags.push_back(sf::End{});
    return s;
}

// The matrix and the name are optional, so each PlaceObject2 vector sets only the fields that its
// bytes carry.
sf::Tag place(std::uint16_t depth, std::uint16_t id, std::optional<sf::Matrix> m,
              std::optional<std::string> name) {
    sf::PlaceObject2 p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = m;
    p.name = std::move(name);
    return p;
}

// SWF 6 and later get a key-press record with key code 13. Older versions get a load record with
// key code 0. allEventFlags repeats the flag of the single record in each branch.
sf::Tag clipActionsPlace(int version) {
    sf::PlaceObject2 p;
    p.depth = 1;
    p.characterId = 4;
    sf::ClipActions c;
    if (version >= 6) {
        c.allEventFlags = sf::clipevent::kKeyPress;
        c.records.push_back({sf::clipevent::kKeyPress, 13, {0x07, 0x00}});
    } else {
        c.allEventFlags = sf::clipevent::kLoad;
        c.records.push_back({sf::clipevent::kLoad, 0, {0x07, 0x00}});
    }
    p.clipActions = c;
    return p;
}

// All four state flags are set on the one record, and the single condition action runs the same
// two action bytes that the other records use.
sf::Tag button2() {
    sf::DefineButton2 b;
    b.id = 10;
    sf::ButtonRecord r;
    r.stateHitTest = r.stateDown = r.stateOver = r.stateUp = true;
    r.characterId = 1;
    r.depth = 1;
    b.records = {r};
    b.actions = {{sf::buttoncond::kOverDownToOverUp, {0x07, 0x00}}};
    return b;
}

sf::Tag button1() {
    sf::DefineButton b;
    b.id = 11;
    sf::ButtonRecord r;
    r.stateUp = true;
    r.characterId = 1;
    r.depth = 1;
    b.records = {r};
    b.actions = {0x07, 0x00};
    return b;
}

// The colour is set here, and roundTrips relies on that when it writes through color->a.
sf::Tag staticText() {
    sf::DefineText t;
    t.id = 13;
    t.bounds = {0, 1000, -200, 50};
    sf::TextRecord r;
    r.fontId = 12;
    r.color = rgb(255, 0, 0);
    r.xOffset = 0;
    r.yOffset = 40;
    r.textHeight = 240;
    r.glyphs = {{0, 300}, {1, 300}, {2, 300}};
    t.records = {r};
    return t;
}

// Only the three multiply terms are set, so the colour transform carries no add terms.
sf::Tag placeObject1() {
    sf::PlaceObject p;
    p.characterId = 1;
    p.depth = 1;
    sf::ColorTransform c;
    c.redMult = c.greenMult = c.blueMult = 128;
    p.colorTransform = c;
    return p;
}

sf::Tag startSound() {
    sf::StartSound s;
    s.soundId = 1;
    s.info.syncNoMultiple = true;
    s.info.loopCount = 3;
    return s;
}

sf::Tag streamHead() {
    sf::SoundStreamHead h;
    h.version = 2;
    h.playbackRate = 3;
    h.playback16Bit = h.playbackStereo = true;
    h.compression = 2;
    h.streamRate = 3;
    h.stream16Bit = h.streamStereo = true;
    h.sampleCount = 1152;
    h.latencySeek = 0;
    return h;
}

// Two 16-bit samples take up the four data bytes.
sf::Tag defineSound() {
    sf::DefineSound s;
    s.id = 1;
    s.format = 3;
    s.rate = 1;
    s.is16Bit = true;
    s.sampleCount = 2;
    s.data = {0x00, 0x00, 0xFF, 0x7F};
    return s;
}

sf::Tag fontInfo(int version) {
    sf::DefineFontInfo f;
    // SWF 5 gets the first DefineFontInfo version, with a UTF-8 name that is written through the
    // code page. Later versions get version 2, with wide codes and a language code.
    f.version = static_cast<std::uint8_t>(version == 5 ? 1 : 2);
    f.fontId = 12;
    if (version == 5) {
        f.name = "Gr\xC3\xBC"; // Grü
        f.codes = {0x41, 0x42};
    } else {
        f.name = "Arial";
        f.wideCodes = true;
        f.languageCode = 1;
        f.codes = {0x41};
    }
    return f;
}

sf::Tag videoStream() {
    sf::DefineVideoStream v;
    v.id = 9;
    v.numFrames = 10;
    v.width = 160;
    v.height = 120;
    v.deblocking = 1;
    v.smoothing = true;
    v.codecId = 2;
    return v;
}

// Four sound entries, one for each button state, with only the second one naming a sound.
sf::Tag buttonSound() {
    sf::DefineButtonSound s;
    s.buttonId = 11;
    s.sounds = {{0, {}}, {1, {}}, {0, {}}, {0, {}}};
    return s;
}

// The first block must match the example movie byte for byte. The rest are short records whose
// bytes were built by hand.
std::vector<Vector> vectors() {
    return {
        // From the example movie.
        {"SetBackgroundColor", 6, sf::SetBackgroundColor{rgb(255, 255, 255)}, example(0x14, 0x19)},
        {"DefineShape", 6, exampleShape(), example(0x19, 0x3A)},
        {"DefineFont2 device font", 6, exampleFont(), example(0x3A, 0x48)},
        {"DefineEditText", 6, exampleEditText(), example(0x48, 0x6F)},
        {"DefineSprite with DoAction", 6, exampleSprite(), example(0x6F, 0x11D)},
        {"PlaceObject2 matrix", 6, place(1, 1, sf::Matrix::translation(1400, 900), {}),
         example(0x11D, 0x128)},
        {"PlaceObject2 text", 6, place(2, 3, sf::Matrix::translation(400, 2000), {}), example(0x128, 0x133)},
        {"PlaceObject2 name", 6, place(3, 4, {}, "pages"), example(0x133, 0x140)},
        {"ShowFrame", 6, sf::ShowFrame{}, example(0x140, 0x142)},
        {"End", 6, sf::End{}, example(0x142, 0x144)},
        {"DoAction", 6, sf::DoAction{pageActions(2)}, cat({0x32, 0x03}, pageActions(2))},
        // Hand-assembled from the field tables.
        {"PlaceObject cxform",
         4,
         placeObject1(),
         {0x0A, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x65, 0x00, 0x80, 0x40, 0x00}},
        {"RemoveObject", 4, sf::RemoveObject{4, 3}, {0x44, 0x01, 0x04, 0x00, 0x03, 0x00}},
        {"RemoveObject2", 6, sf::RemoveObject2{3}, {0x02, 0x07, 0x03, 0x00}},
        {"FrameLabel", 6, sf::FrameLabel{"intro", false}, {0xC6, 0x0A, 'i', 'n', 't', 'r', 'o', 0x00}},
        {"FrameLabel anchor",
         6,
         sf::FrameLabel{"intro", true},
         {0xC7, 0x0A, 'i', 'n', 't', 'r', 'o', 0x00, 0x01}},
        {"FrameLabel in SWF 5", 5, sf::FrameLabel{"\xC3\x96\xC3\x90", false}, {0xC3, 0x0A, 0xD6, 0xD0, 0x00}},
        {"FrameLabel UTF-8", 6, sf::FrameLabel{"\xE4\xB8\xAD", false}, {0xC4, 0x0A, 0xE4, 0xB8, 0xAD, 0x00}},
        {"ScriptLimits", 7, sf::ScriptLimits{1000, 60}, {0x44, 0x10, 0xE8, 0x03, 0x3C, 0x00}},
        {"FileAttributes", 8, sf::FileAttributes{0x11}, {0x44, 0x11, 0x11, 0x00, 0x00, 0x00}},
        {"SetTabIndex", 7, sf::SetTabIndex{2, 5}, {0x84, 0x10, 0x02, 0x00, 0x05, 0x00}},
        {"ExportAssets",
         6,
         sf::ExportAssets{{{4, "pages"}}},
         {0x0A, 0x0E, 0x01, 0x00, 0x04, 0x00, 'p', 'a', 'g', 'e', 's', 0x00}},
        {"DoInitAction", 6, sf::DoInitAction{4, {0x07, 0x00}}, {0xC4, 0x0E, 0x04, 0x00, 0x07, 0x00}},
        {"Protect", 6, sf::Protect{}, {0x00, 0x06}},
        {"Metadata", 8, sf::Metadata{"<x/>"}, {0x45, 0x13, '<', 'x', '/', '>', 0x00}},
        {"DefineScalingGrid",
         8,
         sf::DefineScalingGrid{4, {0, 20, 0, 20}},
         {0x86, 0x13, 0x04, 0x00, 0x30, 0x0A, 0x00, 0xA0}},
        {"StartSound", 6, startSound(), {0xC5, 0x03, 0x01, 0x00, 0x14, 0x03, 0x00}},
        {"SoundStreamHead2 MP3", 6, streamHead(), {0x46, 0x0B, 0x0F, 0x2F, 0x80, 0x04, 0x00, 0x00}},
        {"DefineSound long header",
         6,
         defineSound(),
         {0xBF, 0x03, 0x0B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x36, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
          0x7F}},
        {"SoundStreamBlock",
         6,
         sf::SoundStreamBlock{{0x01, 0x02}},
         {0xFF, 0x04, 0x02, 0x00, 0x00, 0x00, 0x01, 0x02}},
        {"JPEGTables",
         6,
         sf::JpegTables{{0xFF, 0xD8, 0xFF, 0xD9}},
         {0x3F, 0x02, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xD8, 0xFF, 0xD9}},
        {"DefineBits",
         6,
         sf::DefineBits{8, {0xFF, 0xD8, 0xFF, 0xD9}},
         {0xBF, 0x01, 0x06, 0x00, 0x00, 0x00, 0x08, 0x00, 0xFF, 0xD8, 0xFF, 0xD9}},
        {"DefineBitsJPEG2",
         6,
         sf::DefineBitsJpeg2{5, {0xFF, 0xD8, 0xFF, 0xD9}},
         {0x7F, 0x05, 0x06, 0x00, 0x00, 0x00, 0x05, 0x00, 0xFF, 0xD8, 0xFF, 0xD9}},
        {"DefineBitsJPEG3",
         6,
         sf::DefineBitsJpeg3{6, {0xFF, 0xD8, 0xFF, 0xD9}, {0x78, 0x9C, 0x01}},
         {0xFF, 0x08, 0x0D, 0x00, 0x00, 0x00, 0x06, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xD8, 0xFF, 0xD9,
          0x78, 0x9C, 0x01}},
        {"DefineBitsLossless",
         6,
         sf::DefineBitsLossless{1, 7, 5, 1, 1, 0, {0x78, 0x9C}},
         {0x3F, 0x05, 0x09, 0x00, 0x00, 0x00, 0x07, 0x00, 0x05, 0x01, 0x00, 0x01, 0x00, 0x78, 0x9C}},
        {"DefineBitsLossless2 palette",
         6,
         sf::DefineBitsLossless{2, 7, 3, 2, 1, 1, {0x78}},
         {0x3F, 0x09, 0x09, 0x00, 0x00, 0x00, 0x07, 0x00, 0x03, 0x02, 0x00, 0x01, 0x00, 0x01, 0x78}},
        {"PlaceObject2 clip actions SWF 5", 5, clipActionsPlace(5), {0x93, 0x06, 0x82, 0x01, 0x00, 0x04,
                                                                     0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                                                     0x00, 0x02, 0x00, 0x00, 0x00, 0x07,
                                                                     0x00, 0x00, 0x00}},
        {"PlaceObject2 clip actions SWF 6 key press",
         6,
         clipActionsPlace(6),
         {0x9A, 0x06, 0x82, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
          0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0D, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"DefineButton2", 6, button2(), {0x93, 0x08, 0x0A, 0x00, 0x00, 0x0A, 0x00, 0x0F, 0x01, 0x00, 0x01,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x07, 0x00}},
        {"DefineButton",
         4,
         button1(),
         {0xCB, 0x01, 0x0B, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00}},
        {"DefineButtonCxform",
         4,
         sf::DefineButtonCxform{11, {sf::ColorTransform{}}},
         {0xC3, 0x05, 0x0B, 0x00, 0x00}},
        {"DefineButtonSound",
         4,
         buttonSound(),
         {0x4B, 0x04, 0x0B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"DefineText", 4, staticText(), {0xDF, 0x02, 0x0D, 0x00, 0x58, 0x00, 0x7D, 0x1C, 0xE0, 0x19, 0x00,
                                         0x00, 0x02, 0x0A, 0x8F, 0x0C, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                         0x28, 0x00, 0xF0, 0x00, 0x03, 0x12, 0xC5, 0x2C, 0x92, 0xC0, 0x00}},
        {"DefineFontInfo name in SWF 5",
         5,
         fontInfo(5),
         {0x49, 0x03, 0x0C, 0x00, 0x03, 'G', 'r', 0xFC, 0x00, 0x41, 0x42}},
        {"DefineFontInfo2",
         6,
         fontInfo(6),
         {0x8C, 0x0F, 0x0C, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l', 0x01, 0x01, 0x41, 0x00}},
        {"DefineVideoStream",
         6,
         videoStream(),
         {0x0A, 0x0F, 0x09, 0x00, 0x0A, 0x00, 0xA0, 0x00, 0x78, 0x00, 0x03, 0x02}},
        {"VideoFrame", 6, sf::VideoFrame{9, 0, {0xAA}}, {0x45, 0x0F, 0x09, 0x00, 0x00, 0x00, 0xAA}},
        {"unknown tag kept raw", 6, sf::UnknownTag{100, {1, 2, 3}}, {0x03, 0x19, 0x01, 0x02, 0x03}},
    };
}

// Parses bytes that should hold exactly one tag. On a parse error or an empty result it returns a
// default UnknownTag, so the caller's comparison fails instead of indexing an empty list.
sf::Tag parseOne(const Bytes &bytes, int version) {
    sf::TagContext ctx;
    ctx.version = version;
    auto tags = sf::parseTags(bytes, ctx);
    // On failure the error text is attached to the report, and the ternary keeps error() from
    // being called on a success.
    EXPECT_TRUE(tags.ok()) << (tags.ok() ? "" : tags.error().what);
    if (!tags.ok() || tags->empty())
        return sf::UnknownTag{};
    // More than one tag means the bytes held more than the single record; only the first is
    // returned.
    EXPECT_EQ(tags->size(), 1u);
    return (*tags)[0];
}

} // namespace

TEST(FormatVectors, WriterProducesTheBytes) {
    for (const auto &v : vectors()) {
        SCOPED_TRACE(v.name);
        // The writer must reproduce the full record, header included.
        EXPECT_EQ(sf::writeTag(v.tag, v.version), v.bytes);
    }
}

TEST(FormatVectors, ReaderGivesBackTheRecord) {
    for (const auto &v : vectors()) {
        SCOPED_TRACE(v.name);
        // The record is compared with == inside EXPECT_TRUE rather than with EXPECT_EQ.
        EXPECT_TRUE(parseOne(v.bytes, v.version) == v.tag);
    }
}

// Records without byte vectors: written, read back equal, written again to the same bytes.
namespace {

// Builds a DefineShape of the given version, from 1 to 4, that covers as many fields as that
// version allows. These include large and negative moves and deltas, all four kinds of fill, a
// style change that adds styles, and a fill index past 255.
sf::Tag richShape(int version) {
    sf::DefineShape s;
    s.version = static_cast<std::uint8_t>(version);
    s.id = 20;
    s.bounds = {-100, 3000, -200, 4000};
    // Edge bounds and the winding-rule flag are set only for version 4.
    if (version == 4)
        s.edgeBounds = {-90, 2990, -190, 3990};
    s.usesFillWindingRule = version == 4;
    sf::FillStyle solid;
    // Versions below 3 keep the alpha at 255, matching the RGB-only colour of the first two shape
    // versions.
    solid.color = {10, 20, 30, static_cast<std::uint8_t>(version >= 3 ? 128 : 255)};
    sf::FillStyle grad;
    grad.type = sf::FillStyle::RadialGradient;
    // 3 * 65536 is 3.0 in 16.16 fixed point. The rotate terms use one negative and one positive
    // value, and translateX uses a negative value.
    grad.matrix.scaleX = 3 * 65536;
    grad.matrix.rotateSkew0 = -12345;
    grad.matrix.rotateSkew1 = 777;
    grad.matrix.translateX = -5;
    grad.gradient.records = {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 255}}, {255, {0, 0, 255, 255}}};
    sf::FillStyle focal = grad;
    focal.type = sf::FillStyle::FocalRadialGradient;
    // The focal gradient copies the radial one, then adds a negative focal point. A spread mode
    // other than 0 is set only for version 4.
    focal.gradient.focalPoint = -128;
    focal.gradient.spreadMode = version == 4 ? 1 : 0;
    sf::FillStyle bitmap;
    bitmap.type = sf::FillStyle::NonSmoothedClippedBitmap;
    // 0xFFFF is the largest bitmap id.
    bitmap.bitmapId = 0xFFFF;
    bitmap.matrix.scaleX = bitmap.matrix.scaleY = 20 * 65536;
    s.shape.styles.fillStyles = {solid, grad, focal, bitmap};
    sf::LineStyle l;
    l.width = 40;
    l.color = {1, 2, 3, 255};
    // Only version 4 sets join, miter, cap and scaling fields, and it adds a second line style
    // that takes its paint from a fill instead of a colour.
    if (version == 4) {
        l.joinStyle = 2;
        // 3 * 256 is 3.0 in 8.8 fixed point.
        l.miterLimitFactor = 3 * 256;
        l.endCapStyle = 2;
        l.noHScale = true;
        sf::LineStyle filled = l;
        filled.joinStyle = 1;
        filled.miterLimitFactor = 0;
        filled.color = {};
        filled.fill = grad;
        s.shape.styles.lineStyles = {l, filled};
    } else {
        s.shape.styles.lineStyles = {l};
    }
    sf::StyleChangeRecord a;
    a.moveX = 0;
    a.moveY = 0;
    a.fillStyle0 = 4;
    a.fillStyle1 = 2;
    a.lineStyle = 1;
    // Sets fill 1 to 0, which clears it, and does not move.
    sf::StyleChangeRecord b;
    b.fillStyle1 = 0;
    // 300 new fill styles need the extended count, so version 1 is cut to 20. After the cut, d can
    // still select the last new style: 20 for version 1, 300 for the others.
    auto more = std::make_shared<sf::ShapeStyles>();
    for (int i = 0; i < 300; ++i)
        more->fillStyles.push_back(solid); // > 255: extended count from DefineShape2
    if (version == 1)
        more->fillStyles.resize(20);
    sf::StyleChangeRecord c;
    c.newStyles = more;
    c.moveX = 100000;
    c.moveY = -100000;
    sf::StyleChangeRecord d;
    d.fillStyle0 = version == 1 ? 20 : 300;
    // The edges go from a large straight delta, through a vertical move of -65536, to a curve with
    // a delta of 65535. A zero-length edge sits between the style changes.
    s.shape.records = {a,
                       sf::StraightEdgeRecord{3000, 0},
                       sf::StraightEdgeRecord{0, -65536},
                       sf::StraightEdgeRecord{123, -456},
                       sf::CurvedEdgeRecord{10, 20, -30, 65535},
                       b,
                       sf::StraightEdgeRecord{0, 0},
                       c,
                       d,
                       sf::CurvedEdgeRecord{1, 1, 1, 1}};
    return s;
}

// The deltas add up to zero: x is 600 + 0 - 600 + 0, and y is 0 + 700 + 0 - 700. The glyph outline
// therefore closes where it started.
sf::Shape box() {
    sf::Shape g;
    sf::StyleChangeRecord s;
    s.moveX = 50;
    s.moveY = -700;
    s.fillStyle1 = 1;
    g.records = {s, sf::StraightEdgeRecord{600, 0}, sf::CurvedEdgeRecord{0, 700, -600, 0},
                 sf::StraightEdgeRecord{0, -700}};
    return g;
}

// Gives three glyphs, the last one empty. Code 0xFFFF is the largest 16-bit code. With layout, the
// font adds a negative leading, advances of -1 and 0, an empty bounds rectangle and one kerning
// pair.
sf::Tag font(int version, bool layout, bool wideOffsets) {
    sf::DefineFont2 f;
    f.version = static_cast<std::uint8_t>(version);
    f.id = 30;
    f.bold = true;
    f.wideOffsets = wideOffsets;
    f.name = "Lesson Sans";
    f.glyphs = {box(), box(), sf::Shape{}};
    f.codes = {'A', 0x4E2D, 0xFFFF};
    if (layout) {
        sf::FontLayout l;
        l.ascent = 900;
        l.descent = 200;
        l.leading = -10;
        l.advances = {700, -1, 0};
        l.bounds = {{0, 600, -700, 0}, {}, {-5, 5, -5, 5}};
        l.kerning = {{'A', 0x4E2D, -40}};
        f.layout = l;
    }
    return f;
}

// A font without glyphs, which may still carry the code-table offset flag, a layout or both. The
// three round-trip entries cover those combinations.
sf::Tag zeroGlyphFont(bool withOffset, bool layout) {
    sf::DefineFont2 f;
    f.id = 31;
    f.name = "_serif";
    f.hasCodeTableOffsetWithoutGlyphs = withOffset;
    if (layout) {
        f.layout = sf::FontLayout{};
        f.layout->kerning = {{1, 2, 3}};
    }
    return f;
}

// Version 2 adds edge bounds, the scaling-strokes flag and a second line style painted by the
// focal gradient.
sf::Tag morph(int version) {
    sf::DefineMorphShape m;
    m.version = static_cast<std::uint8_t>(version);
    m.id = 40;
    m.startBounds = {0, 100, 0, 100};
    m.endBounds = {0, 200, 0, 200};
    if (version == 2) {
        m.startEdgeBounds = {1, 99, 1, 99};
        m.endEdgeBounds = {1, 199, 1, 199};
        m.usesScalingStrokes = true;
    }
    sf::MorphFillStyle solid;
    solid.startColor = {255, 0, 0, 255};
    solid.endColor = {0, 0, 255, 128};
    sf::MorphFillStyle grad;
    grad.type = sf::FillStyle::FocalRadialGradient;
    grad.startMatrix = sf::Matrix::translation(5, 5);
    grad.endMatrix.scaleX = 2 * 65536;
    // Each gradient record gives a start ratio and colour, then an end ratio and colour.
    grad.gradient = {{0, {1, 2, 3, 4}, 10, {5, 6, 7, 8}}, {255, {9, 9, 9, 9}, 200, {0, 0, 0, 0}}};
    grad.startFocalPoint = 100;
    grad.endFocalPoint = -100;
    sf::MorphFillStyle bitmap;
    bitmap.type = sf::FillStyle::RepeatingBitmap;
    bitmap.bitmapId = 3;
    m.fillStyles = {solid, grad, bitmap};
    sf::MorphLineStyle l;
    l.startWidth = 20;
    l.endWidth = 60;
    l.startColor = {0, 0, 0, 255};
    l.endColor = {255, 255, 255, 255};
    if (version == 2) {
        sf::MorphLineStyle f = l;
        f.joinStyle = 2;
        f.miterLimitFactor = 512;
        f.startColor = f.endColor = {};
        f.fill = grad;
        m.lineStyles = {l, f};
    } else {
        m.lineStyles = {l};
    }
    sf::StyleChangeRecord s;
    s.moveX = 0;
    s.moveY = 0;
    s.fillStyle0 = 1;
    s.lineStyle = 1;
    m.startEdges.records = {s, sf::StraightEdgeRecord{100, 0}, sf::CurvedEdgeRecord{0, 50, -100, 50}};
    sf::StyleChangeRecord e;
    e.moveX = 0;
    e.moveY = 0;
    // endEdges repeats startEdges record by record, with the x and y values doubled. The end style
    // change sets only the move.
    m.endEdges.records = {e, sf::StraightEdgeRecord{200, 0}, sf::CurvedEdgeRecord{0, 100, -200, 100}};
    return m;
}

// Sets every boolean flag together with a font class, a maximum length, a variable name and HTML
// initial text.
sf::Tag editTextAll() {
    sf::DefineEditText e;
    e.id = 50;
    e.bounds = {-20, 2000, -20, 400};
    e.wordWrap = e.multiline = e.password = e.autoSize = e.wasStatic = e.html = e.useOutlines = true;
    e.fontClass = "MyFont";
    e.fontHeight = 300;
    e.maxLength = 12;
    e.variableName = "_root.v";
    e.initialText = "<b>hi</b>";
    return e;
}

// Version 3 of PlaceObject2 with nearly every optional field set: a move with a class name, a
// colour transform whose add term is at its negative extreme, ratio 65535, a clip depth, two
// filters, a blend mode and bitmap caching.
sf::Tag place3() {
    sf::PlaceObject2 p;
    p.version = 3;
    p.move = true;
    p.depth = 7;
    p.className = "Foo";
    p.characterId = 3;
    sf::ColorTransform c;
    c.alphaMult = 128;
    c.redAdd = -255;
    p.colorTransform = c;
    p.ratio = 65535;
    p.clipDepth = 9;
    // Filters are stored as an id with raw payload bytes, so the round trip checks that the
    // payload is copied unchanged.
    p.filters = std::vector<sf::Filter>{
        {1, std::vector<std::uint8_t>(9, 1)},
        {4, {1, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}}};
    p.blendMode = 3;
    p.bitmapCache = 1;
    return p;
}

sf::Tag soundInfoAll() {
    sf::StartSound s;
    s.soundId = 2;
    s.info.syncStop = true;
    s.info.inPoint = 10;
    s.info.outPoint = 20000;
    s.info.loopCount = 0;
    // Two envelope points, the second at sample 44100. They swap their left and right levels.
    s.info.envelope = std::vector<sf::SoundEnvelopePoint>{{0, 32768, 0}, {44100, 0, 32768}};
    return s;
}

sf::Tag alignZones() {
    sf::DefineFontAlignZones z;
    z.fontId = 30;
    z.csmTableHint = 1;
    z.zones = {{{{1, 2}, {3, 4}}, true, false}, {{{5, 6}, {7, 8}}, false, true}};
    return z;
}

// Puts one sprite inside another. Each frameCount matches the number of ShowFrame tags in its own
// list: one for the inner sprite, two for the outer.
sf::Tag nestedSprite() {
    sf::DefineSprite inner;
    inner.id = 61;
    inner.frameCount = 1;
    inner.tags = {sf::ShowFrame{}, sf::End{}};
    sf::DefineSprite outer;
    outer.id = 60;
    outer.frameCount = 2;
    outer.tags = {inner, sf::FrameLabel{"a", false}, sf::ShowFrame{}, sf::ShowFrame{}, sf::End{}};
    return outer;
}

struct RoundTrip {
    const char *name;
    int version;
    sf::Tag tag;
};

// Cases that have no byte vector. Each one is written, read back and compared with the original
// record.
std::vector<RoundTrip> roundTrips() {
    sf::DefineText text2 = std::get<sf::DefineText>(staticText());
    text2.version = 2;
    text2.matrix = sf::Matrix::translation(-3, 3);
    // The optional colour was set by staticText, so it can be dereferenced here to change only its
    // alpha.
    text2.records[0].color->a = 100;
    // Appends a default text record holding 200 glyphs, each with index 70000 and advance -5.
    // These values are larger than the three-glyph record uses.
    text2.records.push_back({});
    text2.records.back().glyphs.assign(200, {70000, -5});
    sf::DefineFont glyphFont;
    glyphFont.id = 70;
    glyphFont.glyphs = {box(), box()};
    return {
        {"DefineText2", 6, text2},
        {"DefineShape", 6, richShape(1)},
        {"DefineShape2", 6, richShape(2)},
        {"DefineShape3", 6, richShape(3)},
        {"DefineShape4", 8, richShape(4)},
        {"DefineFont2 glyphs", 6, font(2, false, false)},
        {"DefineFont2 layout wide offsets", 6, font(2, true, true)},
        {"DefineFont3 layout", 8, font(3, true, false)},
        {"DefineFont2 no glyphs, offset", 6, zeroGlyphFont(true, false)},
        {"DefineFont2 no glyphs, layout", 6, zeroGlyphFont(false, true)},
        {"DefineFont2 no glyphs, offset and layout", 6, zeroGlyphFont(true, true)},
        {"DefineFont", 4, glyphFont},
        {"DefineMorphShape", 6, morph(1)},
        {"DefineMorphShape2", 8, morph(2)},
        {"DefineEditText all fields", 8, editTextAll()},
        {"PlaceObject3", 8, place3()},
        {"StartSound all SOUNDINFO fields", 6, soundInfoAll()},
        {"DefineFontAlignZones", 8, alignZones()},
        {"CSMTextSettings", 8, sf::CsmTextSettings{30, 1, 2, 1.5f, -0.25f}},
        {"ImportAssets2", 8, sf::ImportAssets{2, "lib.swf", {{1, "a"}, {2, "b"}}}},
        {"EnableDebugger2", 6, sf::EnableDebugger{2, {0, 0, 'x', 0}}},
        {"nested sprites", 6, nestedSprite()},
    };
}

} // namespace

TEST(FormatVectors, RecordsRoundTrip) {
    for (const auto &v : roundTrips()) {
        SCOPED_TRACE(v.name);
        // The bytes come from the writer itself, so this test checks consistency rather than fixed
        // output.
        Bytes bytes = sf::writeTag(v.tag, v.version);
        sf::Tag back = parseOne(bytes, v.version);
        EXPECT_TRUE(back == v.tag);
        // Writing the parsed record again must give the same bytes, so reading loses nothing that
        // the writer emits.
        EXPECT_EQ(sf::writeTag(back, v.version), bytes);
    }
}

// Edge records of every bit width, at every bit alignment, far from the end of the data and close
// to it: all read back the same.
TEST(FormatVectors, EdgesOfEveryWidthAndAlignmentRoundTrip) {
    // lead runs from 0 to 7 so that the edges after the move start at every bit offset within a
    // byte.
    for (int lead = 0; lead < 8; ++lead) {
        sf::Shape shape;
        // The move's width shifts the records after it by `lead` bits.
        auto &move = std::get<sf::StyleChangeRecord>(
            shape.records.emplace_back(std::in_place_type<sf::StyleChangeRecord>));
        // (1 << (lead + 1)) - 1 needs lead + 2 signed bits. For example, lead 3 gives 15, which
        // needs 5 bits.
        move.moveX = (1 << (lead + 1)) - 1;
        move.moveY = 0;
        // Each bit width from 2 to 17 gets a general, a horizontal and a vertical straight edge,
        // plus a curve, all at the same size.
        for (int bits = 2; bits <= 17; ++bits) {
            // For example, bits 4 gives big = 5. That fits the signed 4-bit range of -8 to 7 but
            // not the 3-bit range of -4 to 3.
            std::int32_t big = (1 << (bits - 2)) + 1; // needs `bits` bits signed
            shape.records.push_back(sf::StraightEdgeRecord{big, -big});
            shape.records.push_back(sf::StraightEdgeRecord{-big, 0});
            shape.records.push_back(sf::StraightEdgeRecord{0, big});
            shape.records.push_back(sf::CurvedEdgeRecord{big, -big, -big, big});
        }
        Bytes bytes = sf::writeShape(shape);
        // Adds 0 to 15 trailing 0xAA bytes. Parsing must stop at the end of the shape and ignore
        // these extra bytes.
        for (std::size_t tail = 0; tail < 16; ++tail) {
            SCOPED_TRACE(testing::Message() << "lead " << lead << ", tail " << tail);
            Bytes padded = bytes;
            padded.resize(bytes.size() + tail, 0xAA);
            auto back = sf::parseShape(padded);
            ASSERT_TRUE(back.ok()) << back.error().what;
            EXPECT_TRUE(*back == shape);
        }
        // Removing 1 to 23 bytes from the end must always make parsing fail rather than give back
        // a shorter shape.
        for (std::size_t cut = 1; cut < 24; ++cut) {
            auto back = sf::parseShape(Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut)));
            EXPECT_FALSE(back.ok()) << "cut " << cut;
        }
    }
}
