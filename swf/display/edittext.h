// A text field: a display object whose text follows its bound variable.
#pragma once

#include "swf/display/displayobject.h"

namespace swf::display {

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
    bool input = false; // type "input", else "dynamic"
    // The selection while the field has the focus (UTF-16 positions; the caret is at selEnd),
    // -1 without the focus.
    int selBegin = -1, selEnd = -1;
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

} // namespace swf::display
