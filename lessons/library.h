// The numbers of the lesson library: 0 to 296 except the catalog positions that hold no lesson
// of their own.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace lessons {

inline constexpr int kFirstLesson = 0;
inline constexpr int kLastLesson = 296;
inline constexpr std::array<int, 5> kNotLessons = {2, 3, 74, 145, 226};
inline constexpr int kLessonCount = kLastLesson - kFirstLesson + 1 - int(kNotLessons.size());

inline bool isLessonNumber(int n) {
    return n >= kFirstLesson && n <= kLastLesson &&
           std::find(kNotLessons.begin(), kNotLessons.end(), n) == kNotLessons.end();
}

inline std::vector<int> lessonNumbers() {
    std::vector<int> numbers;
    for (int n = kFirstLesson; n <= kLastLesson; ++n)
        if (isLessonNumber(n))
            numbers.push_back(n);
    return numbers;
}

// The resource name of a lesson, and the file name of its container in a library directory.
inline std::string resourceName(int n) {
    return "TTKOJ" + std::to_string(n);
}
inline std::string containerFileName(int n) {
    return resourceName(n) + ".qev";
}

} // namespace lessons
