// The lesson movie contract, checked statically: a marker "koj1" set on the main timeline's first
// frame, a page clip instance "koj2" placed there with at least two frames, and a caption "tt" set on
// the main timeline by every page (frames 1 to T - 1 of the clip).
#pragma once

#include "store/container.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace store {

// One named part of the contract with what the movie holds for it and whether the reader accepts it.
struct ContractItem {
    std::string what;  // "marker koj1", "page clip koj2", "page 3 caption tt"
    std::string found; // the value as the movie sets it, or what is missing
    bool ok = false;
};

struct ContractCheck {
    std::vector<std::string> problems; // empty: the movie meets the contract
    std::vector<ContractItem> items;   // the marker, the page clip, then one per page
    std::string marker;                // the marker's value as text; "?" when it is computed
    int frameCount = 0;                // T, the page clip's frame count
    bool ok() const { return problems.empty(); }
    int pages() const { return frameCount > 1 ? frameCount - 1 : 0; }
};

// `movie` is a whole SWF file (FWS or CWS). Scripts are read, not run: names and values must be
// pushed as constants (plain pushes or the constant pool), as compilers and authoring tools emit them.
ContractCheck checkLessonContract(std::span<const std::uint8_t> movie);

// A lesson container judged as the reader would take it: the container first, then the movie it holds.
struct LessonCheck {
    ContainerCheck container;
    ContractCheck contract;
    // The container's problems while it is unsound, else the contract's.
    const std::vector<std::string> &problems() const {
        return container.ok() ? contract.problems : container.problems;
    }
    bool ok() const { return problems().empty(); }
};
LessonCheck checkLesson(std::span<const std::uint8_t> container);

// The one-line verdict: "ok: marker 7, 4 pages, ..." or "bad: why; why".
std::string verdictLine(const LessonCheck &check, std::size_t containerSize);

} // namespace store
