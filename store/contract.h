// The lesson movie contract, checked statically: a marker "koj1" set on the main timeline's first
// frame, a page clip instance "koj2" placed there with at least two frames, and a caption "tt" set on
// the main timeline by every page (frames 1 to T - 1 of the clip).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace store {

struct ContractCheck {
    std::vector<std::string> problems; // empty: the movie meets the contract
    std::string marker;                // the marker's value as text; "?" when it is computed
    int frameCount = 0;                // T, the page clip's frame count
    bool ok() const { return problems.empty(); }
    int pages() const { return frameCount > 1 ? frameCount - 1 : 0; }
};

// `movie` is a whole SWF file (FWS or CWS). Scripts are read, not run: names and values must be
// pushed as constants (plain pushes or the constant pool), as compilers and authoring tools emit them.
ContractCheck checkLessonContract(std::span<const std::uint8_t> movie);

} // namespace store
