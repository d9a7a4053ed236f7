// Display objects: instances of characters on a display list, script-visible as AVM1 objects.
#pragma once

#include "swf/avm1/interpreter.h"
#include "swf/avm1/stage.h"
#include "swf/display/movie.h"
#include "swf/display/textformat.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace swf::display {

class Player;
class MovieClip;

// 2x3 affine matrix, translation in twips (x' = a x + c y + tx, y' = b x + d y + ty).
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Transform fromFormat(const format::Matrix &m);
    format::Matrix toFormat() const;
    Transform operator*(const Transform &child) const;
    void map(double x, double y, double &ox, double &oy) const;
};

// Scripts count depths from 16384 below the file's; wide arithmetic keeps any int32 a script gives in range.
int depthFromScript(std::int32_t scriptDepth);
double depthToScript(int depth);
// Clips inside clips: no legitimate movie nests this deep, and every walk of the display list recurses.
constexpr int kMaxClipNesting = 256;

enum class DisplayKind : std::uint8_t {
    Shape,
    MorphShape,
    Bitmap,
    StaticText,
    EditText,
    Button,
    MovieClip,
    Video
};

class DisplayObject : public avm1::StageObject {
public:
    DisplayObject(Player &player, DisplayKind kind, const Character *character, avm1::Object *proto);

    DisplayKind kind() const { return m_kind; }
    const Character *character() const { return m_character; }
    std::uint16_t characterId() const { return m_character ? m_character->id : 0; }
    MovieClip *parent() const { return m_parent; }
    int depth() const { return m_depth; } // file depth (script depth + 16384)
    const Transform &transform() const { return m_transform; }
    const format::ColorTransform &colorTransform() const { return m_cxform; }
    std::uint16_t ratio() const { return m_ratio; }
    std::uint16_t clipDepth() const { return m_clipDepth; }
    bool visible() const { return m_visible; }
    // setMask: the object whose filled area this one is drawn through, and the object this one
    // masks (a mask is not drawn itself while its maskee lives). Either may since have been removed.
    DisplayObject *mask() const { return m_mask; }
    DisplayObject *maskOwner() const { return m_maskOwner; }
    void setDepthOfRoot(int depth) {
        if (!m_parent)
            m_depth = depth;
    }
    // nullptr ends the relation; an object masks one other at a time.
    void setMask(DisplayObject *mask);
    // Bounds in the parent's space, twips; empty objects give xMin > xMax.
    virtual void localBounds(double &x0, double &y0, double &x1, double &y1) const;
    void boundsInParent(double &x0, double &y0, double &x1, double &y1) const;

    // What scripts see of this object.
    avm1::StageObject *scriptView();
    // Clips, buttons, text fields and videos are script objects their parent names; shapes,
    // bitmaps and static text are not.
    bool isScriptable() const {
        return isTimeline() || isTextField() || m_kind == DisplayKind::Button || m_kind == DisplayKind::Video;
    }

    // StageObject
    const std::string &placedName() const override { return m_placedName; }
    StageObject *stageParent() const override;
    StageObject *scriptParent() const override;
    StageObject *childByName(std::string_view) const override { return nullptr; }
    const std::string &instanceName() const override { return m_name; }
    bool removed() const override { return m_removed; }
    int version() const override;
    avm1::Value getProperty(avm1::Interpreter &vm, int index) override;
    void setProperty(avm1::Interpreter &vm, int index, const avm1::Value &v) override;
    bool getSpecial(avm1::Interpreter &vm, std::string_view name, avm1::Value &out) override;
    bool setSpecial(avm1::Interpreter &vm, std::string_view name, const avm1::Value &v) override;
    bool hasSpecial(std::string_view name) const override;
    bool clipKeyword(std::string_view name, std::string_view keyword) const;
    // Setting _width (horizontal) or _height to `px` pixels: an object that resizes itself
    // instead of scaling says so.
    virtual bool resizeBox(bool /*horizontal*/, double /*px*/) { return false; }
    void markChildren(avm1::Heap &heap) override;
    // Reading a display property first brings what the object lays out up to date.
    virtual void updateLayout() {}

    // Timeline bookkeeping (set by the parent's timeline).
    struct Placement {
        int frame = 0; // 1-based frame of the parent that created it; 0 = created by script
        std::uint16_t characterId = 0;
        std::uint16_t ratio = 0;
    };
    Placement placement;
    bool scriptTransformed = false;
    // From SWF 6 a clip below a level may override the stage's focus rectangle: -1 leaves it.
    std::int8_t ownFocusRect = -1;
    std::vector<ClipEventHandler> events;

protected:
    friend class MovieClip;
    friend class Button;
    friend class Player;
    void readScales();

    Player &m_player;
    DisplayKind m_kind;
    const Character *m_character;
    MovieClip *m_parent = nullptr;
    int m_depth = 0;
    Transform m_transform;
    format::ColorTransform m_cxform;
    std::uint16_t m_ratio = 0;
    std::uint16_t m_clipDepth = 0;
    std::string m_name;
    std::string m_placedName; // the name it had when placed
    bool m_visible = true;
    bool m_removed = false;
    DisplayObject *m_mask = nullptr, *m_maskOwner = nullptr;
    bool m_unloadPending = false; // removed, kept below the timeline's depths until it has unloaded
    // Script view of the matrix, kept so that scale and rotation survive each other.
    double m_xscale = 100, m_yscale = 100, m_rotation = 0;
};

// A text field: its text follows the bound variable.
class EditText : public DisplayObject {
public:
    EditText(Player &player, const Character *character, avm1::Object *proto);
    bool isTextField() const override { return true; }
    static void defineNatives(avm1::Interpreter &vm, avm1::Object *proto);
    std::string_view className() const override { return "TextField"; }
    void localBounds(double &x0, double &y0, double &x1, double &y1) const override;
    bool resizeBox(bool horizontal, double px) override;
    bool getSpecial(avm1::Interpreter &vm, std::string_view name, avm1::Value &out) override;
    bool setSpecial(avm1::Interpreter &vm, std::string_view name, const avm1::Value &v) override;
    bool hasSpecial(std::string_view name) const override;
    void markChildren(avm1::Heap &heap) override;

    // The text shown now (from the bound variable when there is one); may run script.
    std::string text();
    // The text as last taken from the variable, for drawing: reading it runs no script.
    const std::string &shownText() const { return m_text; }
    // `markup`: the text comes from markup or the field itself, and keeps its line breaks.
    void setText(const std::string &t, bool markup = false);
    // The text as scripts read it.
    std::string visibleText();
    const std::string &variable() const { return m_variable; }
    // A simple layout measure: the widest line's advance in pixels, and the horizontal scroll
    // range of a field that does not wrap.
    double textWidthPx();
    int maxHScroll();
    // Lines of the text as laid out now, and how many the field shows at once (all of them
    // when it sizes itself to its text).
    struct Lines {
        int count = 1, visible = 1;
    };
    Lines layoutLines();
    int maxScroll();
    // An autosized field grows to show all its lines: it scrolls back to its first.
    void updateLayout() override;
    double fontSizePx() const;
    void bind(); // initial binding when created
    void setVariable(const std::string &variable);
    bool html = false, border = false, background = false, multiline = false, wordWrap = false;
    bool password = false, selectable = true, autoSize = false;
    bool condenseWhite = false, mouseWheelEnabled = true, embedFonts = false;
    bool input = false;                // type "input", else "dynamic"
    const char *autoSizeMode = "none"; // "none", "left", "center" or "right"
    avm1::Value restrict = avm1::Value::null();
    avm1::Value styleSheet;
    std::uint32_t textColor = 0, borderColor = 0, backgroundColor = 0xFFFFFF;
    int hscroll = 0, scroll = 1, maxChars = 0;
    // The text format scripts set (fields made by script draw with it; the colour is textColor).
    struct Format {
        std::string font = "Times New Roman";
        double size = 12; // pixels
        int align = 0;    // 0 left, 1 right, 2 center, 3 justify
    } format;
    // The text's formats: every member the characters in [begin, end) share, null where they
    // differ; nothing is set for an empty range. Positions count UTF-16 units.
    TextFormatValues textFormat(std::size_t begin, std::size_t end);
    // Sets what `f` sets on the characters in [begin, end); members of paragraphs go to the
    // whole paragraphs the range touches.
    void applyFormat(std::size_t begin, std::size_t end, const TextFormatValues &f);
    // The format text that scripts add takes.
    const TextFormatValues &newTextFormat() const { return m_newFormat; }
    void setNewTextFormat(const TextFormatValues &f);
    // The text's length in UTF-16 units.
    std::size_t textLength();
    // Puts `t`, in the new text format, in place of [begin, end).
    void replaceText(std::size_t begin, std::size_t end, const std::u16string &t);
    std::string htmlText();
    void setHtmlText(const std::string &html);
    double width = 0, height = 0; // twips, from the bounds
    double left = 0, top = 0;

private:
    // The object that holds the bound variable (nullptr when its path names nothing), and the
    // variable's name in it.
    avm1::Object *variableHolder(std::string &name);
    // The runs follow the text: when the text changed under them (through the variable), the
    // whole text takes the new text format.
    void syncRuns();
    // Lays the text out again; new text keeps scroll within its lines.
    void relayout(bool newText);
    Lines measureLines();
    Lines m_lines;
    std::string m_layoutText;
    bool m_layoutValid = false;
    // The drawn format (font, size, alignment, colour) follows the first character's.
    void syncDrawnFormat();
    std::string m_text;
    std::string m_variable;
    std::vector<TextRun> m_runs;
    std::string m_runsText; // the text the runs were made for
    TextFormatValues m_newFormat;
    // What markup starts from: the field's own format, whatever the new text format is.
    TextFormatValues m_baseFormat;
};

class MovieClip : public DisplayObject {
public:
    MovieClip(Player &player, const Character *character, const TimelineDef *timeline, avm1::Object *proto);

    bool isTimeline() const override { return m_kind == DisplayKind::MovieClip; }
    std::string_view className() const override { return "MovieClip"; }
    int level() const override { return m_level; }

    const TimelineDef *timeline() const { return m_timeline; }
    // The movie whose characters this timeline places: a movie loaded into it or above it, else
    // the player's.
    const MovieDef *movieDef() const;
    // loadMovie: the children go and the loaded movie's timeline plays from its first frame;
    // nullptr leaves an empty clip (unloadMovie).
    void replaceTimeline(const MovieDef *def);
    // The name of this timeline for the sound layer.
    SoundTimeline soundTimeline() const { return m_soundTimeline; }
    // The display list in drawing order. SWF 5 timelines can hold more than one object at a depth;
    // the one placed last lies below the others there and is the one the depth names.
    using ChildList = std::multimap<int, DisplayObject *>;
    const ChildList &children() const { return m_children; }
    bool playing() const { return m_playing; }
    void localBounds(double &x0, double &y0, double &x1, double &y1) const override;

    // StageObject
    StageObject *childByName(std::string_view name) const override;
    void play() override { m_playing = true; }
    void stop() override;
    void nextFrame() override;
    void prevFrame() override;
    bool gotoFrame(avm1::Interpreter &vm, int frame, bool play) override;
    bool gotoLabel(avm1::Interpreter &vm, std::string_view label, bool play) override;
    void callFrame(avm1::Interpreter &vm, const avm1::Value &frame) override;
    int currentFrame() const override { return m_currentFrame; }
    int totalFrames() const override { return m_timeline ? m_timeline->frameCount : 1; }
    int playFrames() const { return m_timeline ? m_timeline->playFrames() : 1; }
    bool getSpecial(avm1::Interpreter &vm, std::string_view name, avm1::Value &out) override;
    bool setSpecial(avm1::Interpreter &vm, std::string_view name, const avm1::Value &v) override;
    bool hasSpecial(std::string_view name) const override;
    void specialKeys(std::vector<std::string> &out) const override;
    void markChildren(avm1::Heap &heap) override;
    // Only a clip holding a loaded movie is that movie's _root.
    bool locksRoot() const override { return m_lockRoot && m_ownDef; }

    // Display list edits.
    void placeChild(DisplayObject *child, int depth);
    // Adds a child at a depth that may be taken, below what is there (SWF 5 placements).
    void joinChild(DisplayObject *child, int depth);
    // False when a child of character `c` (nullptr: an empty clip) would nest too deep or place a
    // sprite inside itself (directly or through a chain); such a placement is skipped.
    bool canHold(const Character *c) const;
    DisplayObject *childAt(int depth) const;
    void removeChildAt(int depth); // queues unload events
    void removeChild(DisplayObject *child);
    void swapChildren(int depthA, int depthB);
    int nextHighestDepth() const;

    // Timeline steps used by the player.
    void advanceFrame();            // one tick of a playing clip
    virtual void enterFirstFrame(); // frame 1 when created
    // False when the frame's tags ended early.
    bool runFrameTags(int frame, bool actions, std::vector<MovieClip *> &created,
                      const std::vector<const PlaceCommand *> *skip = nullptr);
    // Vector drawing commands issued by script (drawing API), for the renderer.
    struct DrawCommand {
        enum Kind : std::uint8_t { LineStyle, BeginFill, MoveTo, LineTo, CurveTo, EndFill } kind;
        double x = 0, y = 0, cx = 0, cy = 0, width = 0;
        std::uint32_t rgb = 0;
        double alpha = 100;
        std::shared_ptr<const format::FillStyle> gradient = nullptr; // beginGradientFill: the fill as drawn
    };
    std::vector<DrawCommand> drawing;
    bool hasRunFrame = false;
    bool m_lockRoot = false;       // _lockroot: the clip is _root to the code inside it
    bool classConstructed = false; // the registered class has been looked up (and its constructor run)
    int m_level = 0;

protected:
    friend class Player;
    void gotoFrameInternal(int frame);
    // A frame reached by playing: the timeline's stream goes on, or starts at the frame's block.
    void playInto(int frame);
    void stopStream();
    DisplayObject *applyPlace(const PlaceCommand &cmd, int frame, std::vector<MovieClip *> &created);

    const TimelineDef *m_timeline;
    const MovieDef *m_ownDef = nullptr;
    SoundTimeline m_soundTimeline;
    ChildList m_children;
    void insertChild(int depth, DisplayObject *child);
    void eraseChild(DisplayObject *child); // from the list only
    int m_currentFrame = 0;
    bool m_playing = true;
};

// A button: drawn in its up state, whose characters are its children (sprites in it play).
class Button : public MovieClip {
public:
    Button(Player &player, const Character *character, avm1::Object *proto);
    std::string_view className() const override { return "Button"; }
    void enterFirstFrame() override; // places the up state's characters
};

} // namespace swf::display
