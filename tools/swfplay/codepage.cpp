#include "tools/swfplay/codepage.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace swfplay {

namespace {

std::optional<swf::format::CodePage> &chosen() {
    static std::optional<swf::format::CodePage> cp;
    return cp;
}

} // namespace

swf::format::CodePage localeCodePage() {
    std::string locale;
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *v = std::getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    // A system without the converter of that code page reads as a Western one.
    return swf::format::CodePage::named(swf::format::codePageOfLocale(locale))
        .value_or(swf::format::CodePage());
}

const swf::format::CodePage &codePage() {
    if (!chosen())
        chosen() = localeCodePage();
    return *chosen();
}

void setCodePage(const swf::format::CodePage &codePage) {
    chosen() = codePage;
}

} // namespace swfplay
