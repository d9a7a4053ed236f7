// The movie engine's face: load a movie from bytes, play it frame by frame, and answer the
// queries of a host (variables by path, gotos that run the target frame's scripts, clip
// properties). No Qt; nothing here reaches the network or the file system.
#pragma once

#include "swf/avm1/interpreter.h"
#include "swf/display/button.h"
#include "swf/display/edittext.h"
#include "swf/display/input.h"
#include "swf/display/movie.h"
#include "swf/display/movieclip.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swf::display {

class Player : public avm1::Host {
public:
    Player();
    ~Player() override;
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    // Replaces the current movie with the SWF in `bytes` (FWS or CWS) and runs its first frame's
    // scripts. On failure the current movie stays and `error` says why.
    bool load(std::span<const std::uint8_t> bytes, std::string &error);
    void unload();
    bool hasMovie() const { return m_root != nullptr; }

    // A variable by path ("koj1", "_root.tt", "/:tt", "koj2/:v") as text by the movie's string
    // conversion; an undefined variable is empty text. nullopt without a movie.
    std::optional<std::string> getVariable(std::string_view path);
    bool setVariable(std::string_view path, std::string_view value);
    // Sends the clip at `target` (empty or "/" = root) to `frame` (counted from 0) and runs that
    // frame's scripts before returning; the clip stops there unless `play` (then the frame's own
    // scripts may still stop it). False when there is no such clip.
    bool gotoFrame(std::string_view target, int frame, bool play = false);
    // Numbered property (0 _x ... 21 _ymouse; 5 = _totalframes) as text. nullopt when the target
    // does not exist or the index is unknown.
    std::optional<std::string> getProperty(std::string_view target, int index);

    // One tick: enterFrame events, playing clips advance, queued actions run, intervals fire.
    void advance();
    double frameRate() const { return m_movie ? m_movie->frameRate : 0; }
    int version() const;
    // True once since the last call when something visible may have changed.
    bool takeChanged();

    // For renderers: the movie, the root timeline's display list, the stage colour.
    const MovieDef *movie() const { return m_movie.get(); }
    MovieClip *root() const { return m_root; }
    format::Rgba background() const { return m_background; }
    std::span<const std::uint8_t> swfBytes() const { return m_uncompressed; }
    const format::Movie *parsedMovie() const { return m_parsed.get(); }

    // trace() lines and engine log lines (ignored network calls, script errors, limits).
    void setTraceHandler(std::function<void(const std::string &)> h) { m_traceHandler = std::move(h); }
    void setLogHandler(std::function<void(const std::string &)> h) { m_logHandler = std::move(h); }
    // Told once per movie, besides the log, when the engine stops the movie's scripts (a limit,
    // a budget, a failure inside a script); the movie keeps playing its timeline.
    void setStopHandler(std::function<void(const std::string &)> h) { m_stopHandler = std::move(h); }
    avm1::Interpreter *vm() { return m_vm.get(); }
    // The sound layer; nullptr plays silently. The sink must outlive the Player or be reset.
    void setSoundSink(SoundSink *sink) { m_sound = sink; }
    SoundSink *soundSink() const { return m_sound; }
    bool scriptsDisabled() const { return m_vm && m_vm->disabled(); }
    // The width in pixels of one line of text in a device face at a size, as the host draws it;
    // text fields measure with it (scroll ranges, textWidth).
    using TextMeasure =
        std::function<double(const std::string &face, double sizePx, std::u16string_view line)>;
    void setTextMeasure(TextMeasure m) { m_textMeasure = std::move(m); }
    const TextMeasure &textMeasure() const { return m_textMeasure; }
    // The height in pixels of a line of device text (ascent and descent) from the host.
    using LineHeight = std::function<double(const std::string &face, double sizePx)>;
    void setLineHeight(LineHeight h) { m_lineHeight = std::move(h); }
    const LineHeight &lineHeight() const { return m_lineHeight; }
    // Limits for the next load (tests use small ones).
    avm1::Limits limits;
    // The code page of the system the movie plays on, for the next load: the text of SWF 5 movies
    // is its bytes, and so is loaded text once a later movie sets System.useCodepage.
    format::CodePage codePage;
    // Stage-wide settings scripts read and write through any clip.
    enum class Quality { Low, Medium, High, Best };
    Quality quality = Quality::High;
    bool focusRect = true;
    std::int32_t soundBufferTime = 5;
    // Stage.align (bits of L, T, R, B) and Stage.scaleMode.
    std::uint8_t stageAlign = 0;
    enum class ScaleMode { ShowAll, NoBorder, ExactFit, NoScale };
    ScaleMode scaleMode = ScaleMode::ShowAll;
    bool pointerShown = true; // Mouse.hide and show
    // The object Selection.setFocus gave the focus, while it is on the stage.
    DisplayObject *focused() const { return m_focus && !m_focus->removed() ? m_focus : nullptr; }
    void setFocus(DisplayObject *o) {
        m_focus = o;
        markChanged();
    }

    // Milliseconds of movie time per tick in getTimer; 0 = the real clock.
    double fixedTickMs = 0;
    // Movie time follows the frames played at the movie's rate (a headless run at full speed).
    bool frameClock = false;
    // Files a movie may load (loadMovie, loadVariables, LoadVars, XML): the bytes at a URL, or
    // nullopt when there are none for it. Without one, movies load nothing.
    using Fetch = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view url)>;
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }
    // Loaded bytes as text: UTF-8 or UTF-16 by their mark, else UTF-8 or the code page as the
    // movie asks (System.useCodepage; always the code page in SWF 5).
    std::string loadedText(std::span<const std::uint8_t> bytes);
    // name=value pairs joined by '&', URL-encoded, as members of `target`.
    void decodeVariables(avm1::Object *target, const std::string &text);
    // A stand-alone player ends the movie on fscommand("quit"); a hosted one ignores it.
    bool quitOnFsCommand = false;
    // The name the host gives the movie it loads (`_url` of its clips); movies loaded into it
    // have the URL they were loaded with.
    std::string movieUrl;
    bool halted() const { return m_halted; }

    // Input from the host (input.cpp). Positions are in stage pixels, whatever the window's
    // size; the events run the movie's handlers before they return.
    void mouseMove(double x, double y);
    void mouseButton(double x, double y, MouseButton button, bool down);
    // Wheel notches times three, positive away from the user.
    void mouseWheel(int delta);
    void keyEvent(const KeyInput &key, bool down);
    // A character typed: a button waiting for it takes it, else the focused field.
    void textInput(char32_t c);
    void textCommand(TextCommand c);
    // The host window gained or lost the keyboard focus.
    void windowFocus(bool gained);
    void setClipboard(std::function<std::string()> read, std::function<void(const std::string &)> write) {
        m_input.readClipboard = std::move(read);
        m_input.writeClipboard = std::move(write);
    }
    void setHitTest(CharacterHitTest hitTest) { m_input.hitTest = std::move(hitTest); }
    // The pointer the movie wants where the pointer is now.
    Cursor cursor();
    bool isKeyDown(int code) const;
    bool isKeyToggled(int code) const;
    int lastKeyCode() const { return m_input.lastCode; }
    char16_t lastKeyAscii() const { return m_input.lastAscii; }
    // _xmouse and _ymouse of an object.
    avm1::Value mouseIn(const DisplayObject *o, bool vertical) const;
    // Whether what the object draws (its fills, text, bitmaps) covers a stage point in twips.
    bool hitTestShape(const DisplayObject *o, double gx, double gy) const;
    // startDrag: bounds (left, top, right, bottom in the parent's pixels) or nullptr.
    void startDrag(DisplayObject *o, bool lockCenter, const double *bounds);
    void stopDrag();
    DisplayObject *dragged() const { return m_input.dragged; }
    // _droptarget: the slash path of the clip the dragged one was last over.
    const std::string &dropTarget() const { return m_input.dropTarget; }
    // Moves the focus, telling the objects and Selection's listeners; `byKey` when Tab moved it.
    void moveFocus(DisplayObject *d, bool byKey);
    bool focusShownByKey() const { return m_input.focusByKey && focused(); }
    // The stage rectangle (twips) of the yellow focus rectangle the player draws round a button
    // or clip that Tab gave the focus, when it shows one.
    bool focusRectangle(double &x0, double &y0, double &x1, double &y1) const;
    DisplayObject *lastDragged() const { return m_input.lastDragged; }

    // avm1::Host
    void trace(std::string_view text) override;
    bool keyIsDown(int code) override { return isKeyDown(code); }
    bool keyIsToggled(int code) override { return isKeyToggled(code); }
    int keyCode() override { return m_input.lastCode; }
    int keyAscii() override { return m_input.lastAscii; }
    void startDrag(avm1::Interpreter &vm, avm1::StageObject *target, bool lockCenter,
                   const double *bounds) override;
    void stopDrag(avm1::Interpreter &vm) override;
    void log(std::string_view text) override;
    avm1::StageObject *levelClip(int level) override;
    double timerMs() override;
    void cloneSprite(avm1::Interpreter &vm, avm1::StageObject *source, std::string_view name,
                     int depth) override;
    void removeSprite(avm1::Interpreter &vm, avm1::StageObject *clip) override;
    void stopSounds() override;
    bool loadData(avm1::Interpreter &vm, avm1::Object *receiver, std::string_view url) override;
    void requestUrl(avm1::Interpreter &vm, avm1::StageObject *base, std::string_view url,
                    std::string_view target, std::uint8_t flags) override;
    void scriptsStopped(std::string_view why) override;

    // Used by display objects.
    // Init: the initialize events of clips just placed; High: init actions, then construct events.
    enum class Priority { Init, High, Normal };
    void queueCode(MovieClip *clip, const avm1::Code &code, Priority p = Priority::Normal);
    void queueEvent(MovieClip *clip, std::uint32_t flag, Priority p = Priority::Normal);
    void queueUnload(DisplayObject *object);
    // True when the object or anything in it runs script as it unloads.
    bool hasUnloadHandler(DisplayObject *object);
    bool hasOwnUnloadHandler(MovieClip *clip);
    void runQueue();
    DisplayObject *instantiate(const Character *c, std::uint16_t characterId);
    // The constructor registered (Object.registerClass) for a sprite's linkage name; undefined when none.
    avm1::Value registeredClass(std::uint16_t characterId);
    MovieClip *createEmptyClip();
    void registerClip(MovieClip *clip); // front of the execution list
    void markChanged() { m_changed = true; }
    std::string nextInstanceName();
    bool initActionsDone(const void *tag) const { return m_initDone.count(tag) != 0; }
    void setInitActionsDone(const void *tag) { m_initDone.insert(tag); }
    // The stage keeps the first colour a movie sets; later SetBackgroundColor tags change nothing.
    void setBackground(format::Rgba c) {
        if (m_backgroundChosen)
            return;
        m_background = c;
        m_backgroundChosen = true;
    }
    SoundTimeline newSoundTimeline() { return m_nextSoundTimeline++; }
    // The settings SWF 5 Sound objects without a clip share.
    SoundTimeline unboundSoundTimeline() {
        if (!m_unboundSound)
            m_unboundSound = newSoundTimeline();
        return m_unboundSound;
    }
    void startEventSound(MovieClip *clip, const StartSoundCommand &command);
    // `Sound` objects: the settings of a target clip's sounds (kGlobalSound: `new Sound()`),
    // kept by the engine so that they read back without a sink.
    struct SoundSettings {
        double volume = 100;
        SoundMatrix transform;
    };
    SoundSettings &soundSettings(SoundTimeline owner) { return m_soundSettings[owner]; }
    // The timeline a Sound object's target names; nullopt when that clip is gone.
    std::optional<SoundTimeline> soundOwner(avm1::Interpreter &vm, const avm1::Value &target);
    // A character by its ExportAssets name.
    const Character *exportedCharacter(std::string_view name) const;
    // The Sound object whose onSoundComplete runs when the instance plays to its end.
    void watchSound(SoundInstance instance, avm1::Object *sound);
    // A clip created by placement runs its first frame after its parent's frame actions are queued.
    // A copy made by script runs its construct events at once, inside the script that made it.
    void runCreatedFirstFrames(std::vector<MovieClip *> &created, bool constructNow = false);
    // A clip's construct step: its registered class as it is now, construct events, constructor.
    void constructClip(MovieClip *clip);

    // A new TextFormat object holding `values`.
    avm1::Value newTextFormat(const TextFormatValues &values);

    // setInterval support.
    int addInterval(avm1::Value fn, avm1::Value thisv, std::string method, double ms,
                    std::vector<avm1::Value> args, bool once = false);
    void clearInterval(int id);

private:
    // The error boundary: whatever escapes `f` (out of memory, a failure inside a native) stops
    // the movie's scripts with one log line; false then.
    template <class F> bool guarded(F &&f);
    void advanceUnguarded();
    // Bound text fields take their variables' values here, inside the guard, so that drawing
    // runs no script.
    void refreshBoundText(MovieClip *clip);
    struct QueueItem {
        MovieClip *clip = nullptr;
        DisplayObject *object = nullptr;
        enum Kind : std::uint8_t { Code, Event, Construct, Unload } kind = Code;
        avm1::Code code;
        std::uint32_t flag = 0;
    };
    struct Interval {
        int id;
        avm1::Value fn, thisv;
        std::string method;
        double periodMs, nextMs;
        std::vector<avm1::Value> args;
        bool once = false; // setTimeout
    };
    void runEvent(MovieClip *clip, std::uint32_t flag);
    void runUnload(DisplayObject *object);
    void detachUnloaded(DisplayObject *object);
    // Loads requested during a frame complete at the start of the next one.
    struct PendingLoad {
        enum Kind : std::uint8_t { Movie, Variables, Data } kind = Movie;
        std::string url;
        std::string target;               // clip path or _levelN (Movie, Variables)
        avm1::Object *receiver = nullptr; // Data; for Movie the MovieClipLoader, if any
    };
    void completeLoads();
    // The clip the movie went into; nullptr when nothing was loaded.
    MovieClip *completeMovieLoad(const PendingLoad &load);
    // loader.broadcastMessage(event, clip[, more[, last]])
    void tellLoader(avm1::Object *loader, std::string_view event, const avm1::Value &clip,
                    avm1::Value more = {}, avm1::Value last = {});

public:
    // MovieClipLoader.loadClip: the movie at `url` into a clip, a level number or a target path;
    // false when there is no such target or nothing can be loaded.
    bool loadClip(avm1::Interpreter &vm, avm1::Object *loader, const std::string &url,
                  const avm1::Value &target);

private:
    void completeVariablesLoad(const PendingLoad &load);
    MovieClip *loadTarget(const std::string &target, int &level);
    std::vector<PendingLoad> m_loads;
    Fetch m_fetch;
    TextMeasure m_textMeasure;
    LineHeight m_lineHeight;
    DisplayObject *m_focus = nullptr;
    avm1::Object *m_selection = nullptr; // tells the focus listeners
    std::vector<std::shared_ptr<MovieDef>> m_loadedMovies;
    std::map<int, MovieClip *> m_levels; // levels above 0
    // Input (input.cpp).

    bool characterHit(const MovieDef *def, std::uint16_t id, std::uint16_t ratio, double x, double y,
                      int nesting) const;
    bool objectHit(const DisplayObject *o, double gx, double gy, int nesting = 0) const;
    bool maskAllows(const MovieClip *parent, const DisplayObject *child, double gx, double gy,
                    int nesting) const;
    bool buttonHit(const Button *b, double gx, double gy) const;
    bool scriptEnabled(DisplayObject *o);
    bool isButtonMode(MovieClip *clip);
    DisplayObject *pick(DisplayObject *o, double gx, double gy, int nesting);
    DisplayObject *pickAt(double gx, double gy);
    void buttonEvent(DisplayObject *o, const ButtonTransition &t);
    void showButtonState(DisplayObject *o);
    void updateHover();
    void broadcastClipEvent(std::uint32_t flag);
    void tellListeners(std::string_view object, std::string_view event, std::vector<avm1::Value> args);
    void pointerTo(double x, double y);
    void updateDrag();
    std::string dropTargetOf(DisplayObject *dragged);
    void clickFocus(DisplayObject *hit);
    bool tabbable(DisplayObject *o);
    void collectTabbable(DisplayObject *o, std::vector<DisplayObject *> &out, int nesting);
    std::vector<DisplayObject *> tabOrder();
    void focusBounds(const DisplayObject *o, double &x0, double &y0, double &x1, double &y1) const;
    void tabFocus(bool backwards);
    bool keyPressAction(int key);
    void pressKey(std::size_t code, bool down);
    void inputAfterFrame();
    void typeInto(EditText *field, std::u16string s);
    void fieldChanged(EditText *field);
    void resetInput();
    InputState m_input;
    // The error boundary for code outside the header (input.cpp).
    bool guardedCall(const std::function<void()> &f);
    void runIntervals();
    void collect();
    void installDisplayClasses();
    void installMovieClipClass();
    void installTextFieldClass();
    void installButtonClass();
    void installTextSnapshotClass();
    void installColorClass();
    void installTimerFunctions();
    void installLoadingClasses();
    void installSoundClass();
    void installMediaClasses();
    void installStageClass();
    void installTextFormatClass();
    void installTextFieldFormats();
    void installStyleSheetClass();
    avm1::Object *m_textFormatClass = nullptr;
    void deliverSoundCompletions();

    std::shared_ptr<MovieDef> m_movie;
    std::unique_ptr<format::Movie> m_parsed;
    std::vector<std::uint8_t> m_uncompressed;
    std::unique_ptr<avm1::Interpreter> m_vm;
    MovieClip *m_root = nullptr;
    std::vector<MovieClip *> m_execution; // newest first
    std::deque<QueueItem> m_init, m_high, m_normal;
    std::deque<QueueItem> &queueFor(Priority p) {
        return p == Priority::Init ? m_init : p == Priority::High ? m_high : m_normal;
    }
    std::set<const void *> m_initDone;
    std::vector<Interval> m_intervals;
    int m_nextInterval = 1;
    int m_instanceCounter = 0;
    format::Rgba m_background{255, 255, 255, 255};
    bool m_backgroundChosen = false;
    bool m_changed = true;
    bool m_draining = false;
    bool m_halted = false;
    // The frame a quit was asked in (-1: none). The movie halts at the end of that frame, or of
    // the next one when the first frame asked (as the player shows it before it quits); no
    // timer fires once a quit is asked.
    std::int64_t m_quitTick = -1;
    std::uint64_t m_ticks = 0;
    std::chrono::steady_clock::time_point m_start;
    std::function<void(const std::string &)> m_traceHandler, m_logHandler, m_stopHandler;
    void emitLog(std::string_view text);
    void noteDroppedLogLines();
    int m_logLines = 0;
    SoundSink *m_sound = nullptr;
    SoundTimeline m_nextSoundTimeline = 1;
    SoundTimeline m_unboundSound = 0;
    std::map<SoundTimeline, SoundSettings> m_soundSettings;
    std::map<SoundInstance, avm1::Object *> m_watchedSounds;
};

} // namespace swf::display
