// The lesson container: check, unwrap and the lesson movie contract of what it holds; a movie
// that inflated is wrapped again and checked.
#include "store/container.h"
#include "store/contract.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    store::unwrapContainer(bytes);
    store::ContainerCheck check = store::checkContainer(bytes, std::size_t(16) << 20);
    if (check.movie.empty()) {
        store::checkLessonContract(bytes);
        return 0;
    }
    store::checkLessonContract(check.movie);
    store::WrapResult again = store::wrapMovie(check.movie);
    if (again.ok())
        store::checkContainer(again.container, std::size_t(16) << 20);
    return 0;
}
