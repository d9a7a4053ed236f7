// Compiles a parsed lesson into a SWF 6 lesson movie: the marker "koj1" holding the lesson number,
// the page clip "koj2" (frame 0 a blank cover, frames 1..T-1 the pages, each stopping and setting
// _root.tt to its caption) and text drawn with embedded glyph outlines.
#pragma once

#include "tools/lessonc/source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lessonc {

struct CompileOptions {
    std::string font;                   // font of lessons without @font (default: WenQuanYi Micro Hei)
    std::vector<std::string> assetDirs; // searched for pictures after the source's directory
    int startPage = 0;                  // > 0: the page clip opens on this page (previews)
};

struct CompiledLesson {
    std::vector<std::uint8_t> swf; // CWS, version 6
    int pages = 0;
    int glyphs = 0;
};

inline constexpr int kStageWidth = 800;
inline constexpr int kStageHeight = 600;
inline constexpr int kFrameRate = 12;

// Throws LessonError naming the source file and line of what is wrong.
CompiledLesson compileLesson(const Lesson &lesson, const CompileOptions &options = {});

// Writes bytes to path through a temporary file renamed into place; throws std::runtime_error.
void writeFileAtomically(const std::string &path, const std::vector<std::uint8_t> &bytes);

} // namespace lessonc
