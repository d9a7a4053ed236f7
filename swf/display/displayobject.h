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

} // namespace swf::display
