// Placeholder lessons, made with the SWF writer until the sample library exists: each a lesson movie
// (marker, page clip, a caption per page) that shows its lesson number and the number of its page.
#pragma once

#include "swf/format/movie.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lessons {

struct PlaceholderLesson {
    int number = 0;
    int pages = 1; // page frames of the page clip, which has one more (frame 0, blank)
    // Deviations, for tests of the contract: another marker text, another clip name, no captions.
    std::optional<std::string> marker; // default: the number
    std::string clipName = "koj2";
    bool captions = true;
    // Incompressible bytes in a tag players skip, to reach a given container size.
    std::size_t fillerBytes = 0;
};

// 1 to 5 pages, varying with the number.
int placeholderPages(int number);
std::string placeholderCaption(int number, int page);
PlaceholderLesson placeholderLesson(int number);

swf::format::Movie placeholderMovie(const PlaceholderLesson &lesson);
// The movie compressed (CWS, version 6), then wrapped.
std::vector<std::uint8_t> placeholderContainer(const PlaceholderLesson &lesson);

} // namespace lessons
