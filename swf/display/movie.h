// A loaded movie prepared for playing: the character dictionary and the timelines as lists of
// control commands per frame.
#pragma once

#include "swf/avm1/object.h"
#include "swf/display/soundsink.h"
#include "swf/format/movie.h"
#include "swf/format/records.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace swf::display {

struct ClipEventHandler {
    std::uint32_t flags = 0; // format::clipevent
    avm1::Code code;
    std::uint8_t keyCode = 0; // the key of a keyPress handler
};

// PlaceObject 1-3 reduced to what the timeline needs.
struct PlaceCommand {
    std::uint16_t depth = 0;
    bool move = false;
    std::optional<std::uint16_t> characterId;
    std::optional<format::Matrix> matrix;
    std::optional<format::ColorTransform> colorTransform;
    std::optional<std::uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<std::uint16_t> clipDepth;
    std::vector<ClipEventHandler> events;
};

struct RemoveCommand {
    std::uint16_t depth = 0;
};

struct ActionCommand {
    avm1::Code code;
};

struct InitActionCommand {
    std::uint16_t spriteId = 0;
    avm1::Code code;
};

struct BackgroundCommand {
    format::Rgba color;
};

struct StartSoundCommand {
    std::uint16_t soundId = 0;
    format::SoundInfo info;
};

using FrameCommand = std::variant<PlaceCommand, RemoveCommand, ActionCommand, InitActionCommand,
                                  BackgroundCommand, StartSoundCommand>;

struct TimelineDef {
    int frameCount = 1;                            // as declared (_totalframes)
    std::vector<std::vector<FrameCommand>> frames; // index 0 = frame 1; the frames that play
    bool loops = true; // false while the body is unfinished (no End, or tags after the last ShowFrame)
    int playFrames() const { return std::max(1, static_cast<int>(frames.size())); }
    std::vector<std::pair<std::string, int>> labels; // label (as written), 1-based frame
    std::shared_ptr<const SoundStreamDef> stream;    // SoundStreamHead and blocks, if any

    // 1-based frame of a label (ASCII case-insensitive), 0 if none.
    int frameOfLabel(std::string_view label) const;
};

enum class CharacterKind : std::uint8_t {
    Shape,
    MorphShape,
    Bitmap,
    Font,
    StaticText,
    EditText,
    Button,
    Sprite,
    Sound,
    Video,
    Other
};

struct ButtonDef {
    std::vector<format::ButtonRecord> records;
    bool trackAsMenu = false;
    // Actions by format::buttoncond conditions (a DefineButton's run on release).
    struct Action {
        std::uint16_t conditions = 0;
        avm1::Code code;
    };
    std::vector<Action> actions;
    // DefineButtonSound: over-up to idle, idle to over-up, over-up to over-down, over-down to over-up.
    std::vector<StartSoundCommand> sounds;
};

struct Character {
    CharacterKind kind = CharacterKind::Other;
    std::uint16_t id = 0;
    format::Rect bounds;                   // twips, local (shapes, texts, edit texts)
    std::shared_ptr<TimelineDef> timeline; // sprites
    std::shared_ptr<format::DefineEditText> editText;
    std::shared_ptr<ButtonDef> button;
    std::shared_ptr<const format::DefineSound> sound;
};

struct MovieDef {
    int version = 6;
    format::Rect frameSize;
    double frameRate = 12;
    // The root timeline's first SetBackgroundColor, if any.
    std::optional<format::Rgba> background;
    std::map<std::uint16_t, Character> dictionary;
    std::map<std::string, std::uint16_t> exports; // lower-case linkage name -> id
    TimelineDef root;
    std::uint16_t maxRecursion = 256;
    std::uint16_t scriptTimeoutSeconds = 15;
    std::vector<format::ParseError> warnings;
    bool hasSound = false; // event or streaming sound anywhere
    std::string url;       // where it was loaded from, as `_url` gives it

    const Character *character(std::uint16_t id) const {
        auto it = dictionary.find(id);
        return it == dictionary.end() ? nullptr : &it->second;
    }
};

// Builds the playable form of a parsed movie.
std::shared_ptr<MovieDef> buildMovie(const format::Movie &movie);

} // namespace swf::display
