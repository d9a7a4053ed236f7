// A movie clip: a display object with a timeline and a display list of its own.
#pragma once

#include "swf/display/displayobject.h"

namespace swf::display {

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
    // A truncated movie's root has loaded the frames that were read.
    int framesLoaded() const override {
        return m_timeline && m_timeline->framesLoaded >= 0 ? std::min(m_timeline->framesLoaded, totalFrames())
                                                           : totalFrames();
    }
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
    bool locksRoot() const override;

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

} // namespace swf::display
