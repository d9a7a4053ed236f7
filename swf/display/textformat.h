// The members of a TextFormat: what script objects of the class hold and what a text field keeps.
#pragma once

#include "swf/avm1/object.h"

#include "swf/avm1/interpreter.h"

#include <array>
#include <cstddef>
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
    kFormatLeading,
    kFormatLeftMargin,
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

class TextFormatObject : public avm1::Object {
public:
    using Object::Object;
    std::string_view className() const override { return "TextFormat"; }
    TextFormatValues format;
};

} // namespace swf::display
