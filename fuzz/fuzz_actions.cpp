// AVM1 bytecode: decode, encode the decoded records, decode again.
#include "swf/format/actions.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    namespace sf = swf::format;
    auto decoded = sf::decodeActions({data, size});
    auto once = sf::encodeActions(decoded.actions);
    auto again = sf::decodeActions(once);
    // This is checked only when the first decode found no error: re-decoding the encoding must
    // give at least as many records.
    if (again.actions.size() < decoded.actions.size() && !decoded.error) {
        std::fprintf(stderr, "re-decoding the encoded actions lost records\n");
        std::abort();
    }
    return 0;
}
