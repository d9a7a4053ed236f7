// The members of a TextFormat: what script objects of the class hold and what a text field keeps.
#pragma once

#include "swf/avm1/object.h"

#include "swf/avm1/interpreter.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace swf::display {

// In the order the player defines them on TextFormat.prototype.
enum FormatMember : std::size_t {
    kFormatAlign,
    kFormatBlockIndent,
    kFormatBold,
    kFormatBullet,
    kFormatColor,
    kFormatDisplay,
    kFormatFont,
    kFormatIndent,
    kFormatItalic,
    kFormatKerning, // from SWF 8
    kFormatLeading,
    kFormatLeftMargin,
    kFormatLetterSpacing, // from SWF 8
    kFormatRightMargin,
    kFormatSize,
    kFormatTabStops,
    kFormatTarget,
    kFormatUnderline,
    kFormatUrl,
    kFormatMembers
};

std::string_view formatMemberName(std::size_t member);

// Text as the natives of text fields and formats take it: an object's toString result, or
// "[type Object]" when that is no string; clips and functions by their usual conversion.
std::string nativeString(avm1::Interpreter &vm, const avm1::Value &v);

// Each member is null (not set) or a primitive; tab stops are kept as numbers, their value only
// says whether there are any.
struct TextFormatValues {
    TextFormatValues();
    std::array<avm1::Value, kFormatMembers> values;
    std::vector<std::int32_t> tabStops;
    // The members `other` sets (not null) replace these.
    void merge(const TextFormatValues &other);
};

// Members that belong to a whole paragraph rather than to its characters.
bool isParagraphMember(std::size_t member);
// Whether two member values are the same (null for both when neither is set).
bool sameMember(const avm1::Value &a, const avm1::Value &b);

// A stretch of a field's text in one format; lengths count UTF-16 units.
struct TextRun {
    std::size_t length = 0;
    TextFormatValues format;
};

// htmlText as the player writes it: a paragraph (P, or LI for bullets, inside TEXTFORMAT when
// it has margins or indents) for each line of the text, the whole font of its first character
// and a nested FONT for each change of face, size or colour after it, with B, I and U around
// each stretch that has them.
std::string runsToHtml(std::u16string_view text, const std::vector<TextRun> &runs);

// Markup a script stores in htmlText: the text and its runs, starting from the format `start`;
// `end` is the format the markup leaves open at its end. Unknown tags are skipped; closing a
// paragraph or list item, and <br>, end a line. Condensing white space makes each stretch of it
// one space.
void htmlToRuns(std::string_view html, const TextFormatValues &start, bool condenseWhite,
                std::u16string &text, std::vector<TextRun> &runs, TextFormatValues &end);

class TextFormatObject : public avm1::Object {
public:
    using Object::Object;
    std::string_view className() const override { return "TextFormat"; }
    TextFormatValues format;
};

} // namespace swf::display
