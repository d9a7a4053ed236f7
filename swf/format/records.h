// Typed records of SWF tags (versions 1 to 8), one struct per tag, mirroring the file field by
// field. Conventions:
//  - Strings are UTF-8 (decoded by the movie's version, see strings.h).
//  - Bit widths (NBits, NumFillBits, GlyphBits ...), counts, offsets and "has" flags that follow
//    from the data are not stored: the writer derives them (smallest widths that fit).
//  - Action bytecode is kept as raw bytes exactly as stored, terminating 0x00 included
//    (decode it with actions.h).
//  - Tags that come in versions (DefineShape 1-4, DefineText 1-2 ...) share one struct with a
//    `version` field selecting the tag code.
#pragma once

#include "swf/format/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace swf::format {

enum class TagCode : std::uint16_t {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    PlaceObject = 4,
    RemoveObject = 5,
    DefineBits = 6,
    DefineButton = 7,
    JpegTables = 8,
    SetBackgroundColor = 9,
    DefineFont = 10,
    DefineText = 11,
    DoAction = 12,
    DefineFontInfo = 13,
    DefineSound = 14,
    StartSound = 15,
    DefineButtonSound = 17,
    SoundStreamHead = 18,
    SoundStreamBlock = 19,
    DefineBitsLossless = 20,
    DefineBitsJpeg2 = 21,
    DefineShape2 = 22,
    DefineButtonCxform = 23,
    Protect = 24,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineShape3 = 32,
    DefineText2 = 33,
    DefineButton2 = 34,
    DefineBitsJpeg3 = 35,
    DefineBitsLossless2 = 36,
    DefineEditText = 37,
    DefineSprite = 39,
    FrameLabel = 43,
    SoundStreamHead2 = 45,
    DefineMorphShape = 46,
    DefineFont2 = 48,
    ExportAssets = 56,
    ImportAssets = 57,
    EnableDebugger = 58,
    DoInitAction = 59,
    DefineVideoStream = 60,
    VideoFrame = 61,
    DefineFontInfo2 = 62,
    EnableDebugger2 = 64,
    ScriptLimits = 65,
    SetTabIndex = 66,
    FileAttributes = 69,
    PlaceObject3 = 70,
    ImportAssets2 = 71,
    DefineFontAlignZones = 73,
    CsmTextSettings = 74,
    DefineFont3 = 75,
    Metadata = 77,
    DefineScalingGrid = 78,
    DefineShape4 = 83,
    DefineMorphShape2 = 84,
};

// ---------------------------------------------------------------- shapes

struct GradRecord {
    std::uint8_t ratio = 0;
    Rgba color;
    bool operator==(const GradRecord &) const = default;
};

struct Gradient {
    std::uint8_t spreadMode = 0;        // 0 pad, 1 reflect, 2 repeat
    std::uint8_t interpolationMode = 0; // 0 normal, 1 linear RGB
    std::vector<GradRecord> records;    // at most 15
    std::int16_t focalPoint = 0;        // 8.8, focal radial fills only
    bool operator==(const Gradient &) const = default;
};

struct FillStyle {
    enum Type : std::uint8_t {
        Solid = 0x00,
        LinearGradient = 0x10,
        RadialGradient = 0x12,
        FocalRadialGradient = 0x13,
        RepeatingBitmap = 0x40,
        ClippedBitmap = 0x41,
        NonSmoothedRepeatingBitmap = 0x42,
        NonSmoothedClippedBitmap = 0x43,
    };
    std::uint8_t type = Solid;
    Rgba color;                 // Solid
    Matrix matrix;              // gradient or bitmap matrix
    Gradient gradient;          // gradients
    std::uint16_t bitmapId = 0; // bitmaps

    bool isGradient() const {
        return type == LinearGradient || type == RadialGradient || type == FocalRadialGradient;
    }
    bool isBitmap() const { return type >= RepeatingBitmap && type <= NonSmoothedClippedBitmap; }
    bool operator==(const FillStyle &) const = default;
};

// LINESTYLE (shapes 1-3) and LINESTYLE2 (DefineShape4: caps, joins, flags, optional fill).
struct LineStyle {
    std::uint16_t width = 0; // twips
    Rgba color;
    // LINESTYLE2 only
    std::uint8_t startCapStyle = 0; // 0 round, 1 none, 2 square
    std::uint8_t joinStyle = 0;     // 0 round, 1 bevel, 2 miter
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    std::uint8_t endCapStyle = 0;
    std::uint16_t miterLimitFactor = 0; // 8.8, when joinStyle == 2
    std::optional<FillStyle> fill;      // HasFillFlag: stroke painted with this fill
    bool operator==(const LineStyle &) const = default;
};

struct ShapeStyles {
    std::vector<FillStyle> fillStyles;
    std::vector<LineStyle> lineStyles;
    bool operator==(const ShapeStyles &) const = default;
};

// Non-edge record. moveTo is an absolute position. Style indices are 1-based, 0 = none.
struct StyleChangeRecord {
    std::optional<std::int32_t> moveX; // set together with moveY when StateMoveTo
    std::int32_t moveY = 0;
    std::optional<std::uint32_t> fillStyle0;
    std::optional<std::uint32_t> fillStyle1;
    std::optional<std::uint32_t> lineStyle;
    // StateNewStyles: the arrays that replace the current ones (shared, immutable).
    std::shared_ptr<const ShapeStyles> newStyles;

    bool hasMoveTo() const { return moveX.has_value(); }
    bool operator==(const StyleChangeRecord &o) const {
        return moveX == o.moveX && (!moveX || moveY == o.moveY) && fillStyle0 == o.fillStyle0 &&
               fillStyle1 == o.fillStyle1 && lineStyle == o.lineStyle &&
               (newStyles == o.newStyles || (newStyles && o.newStyles && *newStyles == *o.newStyles));
    }
};

// Relative deltas. The writer uses the horizontal/vertical short form when one delta is 0.
struct StraightEdgeRecord {
    std::int32_t deltaX = 0;
    std::int32_t deltaY = 0;
    bool operator==(const StraightEdgeRecord &) const = default;
};

// Control point relative to the pen, anchor relative to the control point.
struct CurvedEdgeRecord {
    std::int32_t controlDeltaX = 0;
    std::int32_t controlDeltaY = 0;
    std::int32_t anchorDeltaX = 0;
    std::int32_t anchorDeltaY = 0;
    bool operator==(const CurvedEdgeRecord &) const = default;
};

// The EndShapeRecord is implicit (end of the vector).
using ShapeRecord = std::variant<StyleChangeRecord, StraightEdgeRecord, CurvedEdgeRecord>;

// SHAPE (glyphs, morph edges): records only; NumFillBits/NumLineBits are derived on writing
// from the largest index used.
struct Shape {
    std::vector<ShapeRecord> records;
    bool operator==(const Shape &) const = default;
};

// SHAPEWITHSTYLE: NumFillBits/NumLineBits are derived from the style counts on writing.
struct ShapeWithStyle {
    ShapeStyles styles;
    std::vector<ShapeRecord> records;
    bool operator==(const ShapeWithStyle &) const = default;
};

// DefineShape (version 1), DefineShape2, DefineShape3, DefineShape4.
struct DefineShape {
    std::uint8_t version = 1;
    std::uint16_t id = 0;
    Rect bounds;
    // DefineShape4 only
    Rect edgeBounds;
    bool usesFillWindingRule = false;
    bool usesNonScalingStrokes = false;
    bool usesScalingStrokes = false;
    ShapeWithStyle shape;
    bool operator==(const DefineShape &) const = default;
};

// ---------------------------------------------------------------- morph shapes

struct MorphGradRecord {
    std::uint8_t startRatio = 0;
    Rgba startColor;
    std::uint8_t endRatio = 0;
    Rgba endColor;
    bool operator==(const MorphGradRecord &) const = default;
};

struct MorphFillStyle {
    std::uint8_t type = FillStyle::Solid;
    Rgba startColor;
    Rgba endColor;
    Matrix startMatrix;
    Matrix endMatrix;
    std::uint8_t spreadMode = 0;
    std::uint8_t interpolationMode = 0;
    std::vector<MorphGradRecord> gradient;
    std::int16_t startFocalPoint = 0;
    std::int16_t endFocalPoint = 0;
    std::uint16_t bitmapId = 0;
    bool operator==(const MorphFillStyle &) const = default;
};

struct MorphLineStyle {
    std::uint16_t startWidth = 0;
    std::uint16_t endWidth = 0;
    Rgba startColor;
    Rgba endColor;
    // MORPHLINESTYLE2 only
    std::uint8_t startCapStyle = 0;
    std::uint8_t joinStyle = 0;
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    std::uint8_t endCapStyle = 0;
    std::uint16_t miterLimitFactor = 0;
    std::optional<MorphFillStyle> fill;
    bool operator==(const MorphLineStyle &) const = default;
};

// DefineMorphShape (1) and DefineMorphShape2 (2).
struct DefineMorphShape {
    std::uint8_t version = 1;
    std::uint16_t id = 0;
    Rect startBounds;
    Rect endBounds;
    // version 2 only
    Rect startEdgeBounds;
    Rect endEdgeBounds;
    bool usesNonScalingStrokes = false;
    bool usesScalingStrokes = false;
    std::vector<MorphFillStyle> fillStyles;
    std::vector<MorphLineStyle> lineStyles;
    Shape startEdges; // style indices refer to the morph style arrays
    Shape endEdges;   // edges and move-tos only
    bool operator==(const DefineMorphShape &) const = default;
};

// ---------------------------------------------------------------- bitmaps

struct JpegTables {
    std::vector<std::uint8_t> data;
    bool operator==(const JpegTables &) const = default;
};

// DefineBits: JPEG data without tables (see JpegTables).
struct DefineBits {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> jpegData;
    bool operator==(const DefineBits &) const = default;
};

// Complete JPEG (or PNG/GIF from SWF 8).
struct DefineBitsJpeg2 {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> imageData;
    bool operator==(const DefineBitsJpeg2 &) const = default;
};

struct DefineBitsJpeg3 {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> imageData;
    std::vector<std::uint8_t> alphaData; // zlib stream, one byte per pixel once inflated
    bool operator==(const DefineBitsJpeg3 &) const = default;
};

// DefineBitsLossless (1) and DefineBitsLossless2 (2); zlibData is kept compressed
// (decodeLossless in bitmaps.h inflates and converts it).
struct DefineBitsLossless {
    enum Format : std::uint8_t { ColorMapped8 = 3, Rgb15 = 4, Rgb32 = 5 };
    std::uint8_t version = 1;
    std::uint16_t id = 0;
    std::uint8_t format = Rgb32;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t colorTableSize = 0; // format 3: palette entries minus 1
    std::vector<std::uint8_t> zlibData;
    bool operator==(const DefineBitsLossless &) const = default;
};

// ---------------------------------------------------------------- fonts and text

// DefineFont: glyph outlines only.
struct DefineFont {
    std::uint16_t id = 0;
    std::vector<Shape> glyphs;
    bool operator==(const DefineFont &) const = default;
};

// DefineFontInfo (1) and DefineFontInfo2 (2).
struct DefineFontInfo {
    std::uint8_t version = 1;
    std::uint16_t fontId = 0;
    std::string name;
    bool smallText = false;
    bool shiftJis = false;
    bool ansi = false;
    bool italic = false;
    bool bold = false;
    bool wideCodes = false;
    std::uint8_t languageCode = 0; // version 2 only
    std::vector<std::uint16_t> codes;
    bool operator==(const DefineFontInfo &) const = default;
};

struct KerningRecord {
    std::uint16_t code1 = 0;
    std::uint16_t code2 = 0;
    std::int16_t adjustment = 0;
    bool operator==(const KerningRecord &) const = default;
};

struct FontLayout {
    std::uint16_t ascent = 0;
    std::uint16_t descent = 0;
    std::int16_t leading = 0;
    std::vector<std::int16_t> advances; // one per glyph
    std::vector<Rect> bounds;           // one per glyph
    std::vector<KerningRecord> kerning;
    bool operator==(const FontLayout &) const = default;
};

// DefineFont2 (2) and DefineFont3 (3, glyphs in 20480-unit EM square).
struct DefineFont2 {
    std::uint8_t version = 2;
    std::uint16_t id = 0;
    bool shiftJis = false;
    bool smallText = false;
    bool ansi = false;
    bool wideOffsets = false; // the writer sets it anyway when offsets need it
    bool wideCodes = true;
    bool italic = false;
    bool bold = false;
    std::uint8_t languageCode = 0;
    std::string name;
    std::vector<Shape> glyphs;
    std::vector<std::uint16_t> codes; // one per glyph
    std::optional<FontLayout> layout;
    // Zero-glyph fonts: whether a CodeTableOffset was present (both forms occur).
    bool hasCodeTableOffsetWithoutGlyphs = false;
    bool operator==(const DefineFont2 &) const = default;
};

struct AlignZone {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> data; // (alignment, range) FLOAT16 bits
    bool maskX = false;
    bool maskY = false;
    bool operator==(const AlignZone &) const = default;
};

struct DefineFontAlignZones {
    std::uint16_t fontId = 0;
    std::uint8_t csmTableHint = 0; // 0 thin, 1 medium, 2 thick
    std::vector<AlignZone> zones;  // one per glyph
    bool operator==(const DefineFontAlignZones &) const = default;
};

struct CsmTextSettings {
    std::uint16_t textId = 0;
    std::uint8_t useFlashType = 0; // UB[2]
    std::uint8_t gridFit = 0;      // UB[3]
    float thickness = 0;
    float sharpness = 0;
    bool operator==(const CsmTextSettings &) const = default;
};

struct GlyphEntry {
    std::uint32_t index = 0;
    std::int32_t advance = 0;
    bool operator==(const GlyphEntry &) const = default;
};

struct TextRecord {
    std::optional<std::uint16_t> fontId; // with textHeight
    std::optional<Rgba> color;
    std::optional<std::int16_t> xOffset; // absolute pen x
    std::optional<std::int16_t> yOffset; // absolute baseline y
    std::uint16_t textHeight = 0;        // when fontId is set
    std::vector<GlyphEntry> glyphs;
    bool operator==(const TextRecord &) const = default;
};

// DefineText (1, RGB) and DefineText2 (2, RGBA).
struct DefineText {
    std::uint8_t version = 1;
    std::uint16_t id = 0;
    Rect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
    bool operator==(const DefineText &) const = default;
};

struct DefineEditText {
    std::uint16_t id = 0;
    Rect bounds;
    bool wordWrap = false;
    bool multiline = false;
    bool password = false;
    bool readOnly = false;
    bool autoSize = false;
    bool noSelect = false;
    bool border = false;
    bool wasStatic = false;
    bool html = false;
    bool useOutlines = false;
    std::optional<std::uint16_t> fontId;
    std::optional<std::string> fontClass;
    std::uint16_t fontHeight = 0; // with fontId or fontClass
    std::optional<Rgba> textColor;
    std::optional<std::uint16_t> maxLength;
    struct Layout {
        std::uint8_t align = 0; // 0 left, 1 right, 2 center, 3 justify
        std::uint16_t leftMargin = 0;
        std::uint16_t rightMargin = 0;
        std::uint16_t indent = 0;
        std::int16_t leading = 0;
        bool operator==(const Layout &) const = default;
    };
    std::optional<Layout> layout;
    std::string variableName;
    std::optional<std::string> initialText;
    bool operator==(const DefineEditText &) const = default;
};

// ---------------------------------------------------------------- sounds

struct SoundEnvelopePoint {
    std::uint32_t pos44 = 0;
    std::uint16_t leftLevel = 0;
    std::uint16_t rightLevel = 0;
    bool operator==(const SoundEnvelopePoint &) const = default;
};

struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    std::optional<std::uint32_t> inPoint;
    std::optional<std::uint32_t> outPoint;
    std::optional<std::uint16_t> loopCount;
    std::optional<std::vector<SoundEnvelopePoint>> envelope;
    bool operator==(const SoundInfo &) const = default;
};

struct DefineSound {
    std::uint16_t id = 0;
    std::uint8_t format = 0; // 0 raw, 1 ADPCM, 2 MP3, 3 raw LE, 6 Nellymoser ...
    std::uint8_t rate = 0;   // 0 5.5 kHz, 1 11 kHz, 2 22 kHz, 3 44 kHz
    bool is16Bit = false;
    bool stereo = false;
    std::uint32_t sampleCount = 0;
    std::vector<std::uint8_t> data; // MP3: starts with SI16 SeekSamples
    bool operator==(const DefineSound &) const = default;
};

struct StartSound {
    std::uint16_t soundId = 0;
    SoundInfo info;
    bool operator==(const StartSound &) const = default;
};

// SoundStreamHead (1) and SoundStreamHead2 (2).
struct SoundStreamHead {
    std::uint8_t version = 1;
    std::uint8_t playbackRate = 0;
    bool playback16Bit = false;
    bool playbackStereo = false;
    std::uint8_t compression = 0;
    std::uint8_t streamRate = 0;
    bool stream16Bit = false;
    bool streamStereo = false;
    std::uint16_t sampleCount = 0;           // average per frame
    std::optional<std::int16_t> latencySeek; // MP3; some files omit it
    bool operator==(const SoundStreamHead &) const = default;
};

struct SoundStreamBlock {
    std::vector<std::uint8_t> data;
    bool operator==(const SoundStreamBlock &) const = default;
};

// ---------------------------------------------------------------- placement and control

struct PlaceObject {
    std::uint16_t characterId = 0;
    std::uint16_t depth = 0;
    Matrix matrix;
    std::optional<ColorTransform> colorTransform; // CXFORM without alpha
    bool operator==(const PlaceObject &) const = default;
};

// Clip event flags as a little-endian integer (UI16 in SWF 5, UI32 from SWF 6).
namespace clipevent {
inline constexpr std::uint32_t kLoad = 0x1, kEnterFrame = 0x2, kUnload = 0x4, kMouseMove = 0x8,
                               kMouseDown = 0x10, kMouseUp = 0x20, kKeyDown = 0x40, kKeyUp = 0x80,
                               kData = 0x100, kInitialize = 0x200, kPress = 0x400, kRelease = 0x800,
                               kReleaseOutside = 0x1000, kRollOver = 0x2000, kRollOut = 0x4000,
                               kDragOver = 0x8000, kDragOut = 0x10000, kKeyPress = 0x20000,
                               kConstruct = 0x40000;
}

struct ClipActionRecord {
    std::uint32_t eventFlags = 0;
    std::uint8_t keyCode = 0; // when eventFlags has kKeyPress
    std::vector<std::uint8_t> actions;
    bool operator==(const ClipActionRecord &) const = default;
};

struct ClipActions {
    std::uint32_t allEventFlags = 0;
    std::vector<ClipActionRecord> records;
    bool operator==(const ClipActions &) const = default;
};

// One FILTER kept undecoded: its type and the bytes after the type byte.
struct Filter {
    std::uint8_t type = 0; // 0 drop shadow, 1 blur, 2 glow, 3 bevel, 4 gradient glow, 5 convolution,
                           // 6 colour matrix, 7 gradient bevel
    std::vector<std::uint8_t> data;
    bool operator==(const Filter &) const = default;
};

// PlaceObject2 (version 2) and PlaceObject3 (version 3).
struct PlaceObject2 {
    std::uint8_t version = 2;
    bool move = false;
    std::uint16_t depth = 0;
    std::optional<std::uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform; // CXFORMWITHALPHA
    std::optional<std::uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<std::uint16_t> clipDepth;
    std::optional<ClipActions> clipActions;
    // PlaceObject3 only
    std::optional<std::string> className;
    bool hasImage = false;
    std::optional<std::vector<Filter>> filters;
    std::optional<std::uint8_t> blendMode;
    std::optional<std::uint8_t> bitmapCache;
    std::optional<std::uint8_t> visible;
    std::optional<Rgba> backgroundColor;
    bool operator==(const PlaceObject2 &) const = default;
};

struct RemoveObject {
    std::uint16_t characterId = 0;
    std::uint16_t depth = 0;
    bool operator==(const RemoveObject &) const = default;
};

struct RemoveObject2 {
    std::uint16_t depth = 0;
    bool operator==(const RemoveObject2 &) const = default;
};

struct End {
    bool operator==(const End &) const = default;
};
struct ShowFrame {
    bool operator==(const ShowFrame &) const = default;
};

struct SetBackgroundColor {
    Rgba color;
    bool operator==(const SetBackgroundColor &) const = default;
};

struct FrameLabel {
    std::string name;
    bool namedAnchor = false; // SWF 6+: trailing UI8 1
    bool operator==(const FrameLabel &) const = default;
};

struct DoAction {
    std::vector<std::uint8_t> actions;
    bool operator==(const DoAction &) const = default;
};

struct DoInitAction {
    std::uint16_t spriteId = 0;
    std::vector<std::uint8_t> actions;
    bool operator==(const DoInitAction &) const = default;
};

struct AssetName {
    std::uint16_t id = 0;
    std::string name;
    bool operator==(const AssetName &) const = default;
};

struct ExportAssets {
    std::vector<AssetName> assets;
    bool operator==(const ExportAssets &) const = default;
};

// ImportAssets (1) and ImportAssets2 (2).
struct ImportAssets {
    std::uint8_t version = 1;
    std::string url;
    std::vector<AssetName> assets;
    bool operator==(const ImportAssets &) const = default;
};

// Protect, EnableDebugger, EnableDebugger2: bodies kept as stored.
struct Protect {
    std::vector<std::uint8_t> data;
    bool operator==(const Protect &) const = default;
};
struct EnableDebugger {
    std::uint8_t version = 1;
    std::vector<std::uint8_t> data;
    bool operator==(const EnableDebugger &) const = default;
};

struct ScriptLimits {
    std::uint16_t maxRecursionDepth = 256;
    std::uint16_t scriptTimeoutSeconds = 15;
    bool operator==(const ScriptLimits &) const = default;
};

struct SetTabIndex {
    std::uint16_t depth = 0;
    std::uint16_t tabIndex = 0;
    bool operator==(const SetTabIndex &) const = default;
};

struct FileAttributes {
    static constexpr std::uint32_t kUseNetwork = 0x01, kActionScript3 = 0x08, kHasMetadata = 0x10,
                                   kUseGpu = 0x20, kUseDirectBlit = 0x40;
    std::uint32_t flags = 0;
    bool operator==(const FileAttributes &) const = default;
};

struct Metadata {
    std::string xml;
    bool operator==(const Metadata &) const = default;
};

struct DefineScalingGrid {
    std::uint16_t characterId = 0;
    Rect splitter;
    bool operator==(const DefineScalingGrid &) const = default;
};

// ---------------------------------------------------------------- buttons

struct ButtonRecord {
    bool stateHitTest = false;
    bool stateDown = false;
    bool stateOver = false;
    bool stateUp = false;
    std::uint16_t characterId = 0;
    std::uint16_t depth = 0;
    Matrix matrix;
    ColorTransform colorTransform; // DefineButton2 only (CXFORMWITHALPHA)
    std::optional<std::vector<Filter>> filters;
    std::optional<std::uint8_t> blendMode;
    bool operator==(const ButtonRecord &) const = default;
};

struct DefineButton {
    std::uint16_t id = 0;
    std::vector<ButtonRecord> records;
    std::vector<std::uint8_t> actions;
    bool operator==(const DefineButton &) const = default;
};

namespace buttoncond {
inline constexpr std::uint16_t kIdleToOverUp = 0x1, kOverUpToIdle = 0x2, kOverUpToOverDown = 0x4,
                               kOverDownToOverUp = 0x8, kOverDownToOutDown = 0x10, kOutDownToOverDown = 0x20,
                               kOutDownToIdle = 0x40, kIdleToOverDown = 0x80, kOverDownToIdle = 0x100;
inline constexpr int kKeyPressShift = 9; // key code in bits 9-15
} // namespace buttoncond

struct ButtonCondAction {
    std::uint16_t conditions = 0;
    std::vector<std::uint8_t> actions;
    std::uint8_t keyPress() const {
        return static_cast<std::uint8_t>(conditions >> buttoncond::kKeyPressShift);
    }
    bool operator==(const ButtonCondAction &) const = default;
};

struct DefineButton2 {
    std::uint16_t id = 0;
    bool trackAsMenu = false;
    std::vector<ButtonRecord> records;
    std::vector<ButtonCondAction> actions;
    bool operator==(const DefineButton2 &) const = default;
};

struct DefineButtonCxform {
    std::uint16_t buttonId = 0;
    std::vector<ColorTransform> colorTransforms; // CXFORM without alpha, one per record
    bool operator==(const DefineButtonCxform &) const = default;
};

struct ButtonSound {
    std::uint16_t soundId = 0; // 0 = none
    SoundInfo info;
    bool operator==(const ButtonSound &) const = default;
};

// Transitions OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp; the vector may be
// shorter than 4 when the tag stops early.
struct DefineButtonSound {
    std::uint16_t buttonId = 0;
    std::vector<ButtonSound> sounds;
    bool operator==(const DefineButtonSound &) const = default;
};

// ---------------------------------------------------------------- video

struct DefineVideoStream {
    std::uint16_t id = 0;
    std::uint16_t numFrames = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t deblocking = 0; // UB[3]
    bool smoothing = false;
    std::uint8_t codecId = 0;
    bool operator==(const DefineVideoStream &) const = default;
};

struct VideoFrame {
    std::uint16_t streamId = 0;
    std::uint16_t frameNum = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const VideoFrame &) const = default;
};

// ---------------------------------------------------------------- others

// A tag this library does not decode, kept with its code.
struct UnknownTag {
    std::uint16_t code = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const UnknownTag &) const = default;
};

// A known tag whose body failed to parse (lenient parsing only): raw bytes and the error.
struct MalformedTag {
    std::uint16_t code = 0;
    std::vector<std::uint8_t> data;
    ParseError error;
    bool operator==(const MalformedTag &) const = default;
};

struct DefineSprite;

using Tag =
    std::variant<End, ShowFrame, DefineShape, PlaceObject, RemoveObject, DefineBits, DefineButton, JpegTables,
                 SetBackgroundColor, DefineFont, DefineText, DoAction, DefineFontInfo, DefineSound,
                 StartSound, DefineButtonSound, SoundStreamHead, SoundStreamBlock, DefineBitsLossless,
                 DefineBitsJpeg2, DefineButtonCxform, Protect, PlaceObject2, RemoveObject2, DefineButton2,
                 DefineBitsJpeg3, DefineEditText, DefineSprite, FrameLabel, DefineMorphShape, DefineFont2,
                 ExportAssets, ImportAssets, EnableDebugger, DoInitAction, DefineVideoStream, VideoFrame,
                 ScriptLimits, SetTabIndex, FileAttributes, DefineFontAlignZones, CsmTextSettings, Metadata,
                 DefineScalingGrid, UnknownTag, MalformedTag>;

// DefineSprite: its own timeline; tags holds the control tags up to and including End (when
// present in the file).
struct DefineSprite {
    std::uint16_t id = 0;
    std::uint16_t frameCount = 0;
    std::vector<Tag> tags;
    bool operator==(const DefineSprite &) const;
};

inline bool DefineSprite::operator==(const DefineSprite &o) const {
    return id == o.id && frameCount == o.frameCount && tags == o.tags;
}

} // namespace swf::format
