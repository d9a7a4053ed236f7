// The code page swfplay's players read the text of SWF 5 movies in (and of loaded text that a
// movie asks to be read so): the one --codepage names, else the one of the user's locale.
#pragma once

#include "swf/format/codepage.h"

namespace swfplay {

const swf::format::CodePage &codePage();
void setCodePage(const swf::format::CodePage &codePage);

// The code page of the locale the environment sets (LC_ALL, else LC_CTYPE, else LANG), as a
// Windows system of that language has it: GBK for zh_CN, windows-1252 for a Western one.
swf::format::CodePage localeCodePage();

} // namespace swfplay
