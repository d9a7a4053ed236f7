// Single tag bodies without a movie around them: byte 0 picks the tag code, byte 1 the version.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    constexpr std::size_t n = sizeof fuzzcheck::kRecordCodes / sizeof fuzzcheck::kRecordCodes[0];
    std::uint16_t code = fuzzcheck::kRecordCodes[data[0] % n];
    int version = 3 + data[1] % 6;
    fuzzcheck::checkTag(code, {data + 2, size - 2}, version);
    // The same bytes as shapes, alone.
    auto shape = swf::format::parseShapeWithStyle({data + 2, size - 2}, 1 + data[1] % 4);
    if (shape)
        (void)swf::format::writeShapeWithStyle(*shape, 1 + data[1] % 4);
    return 0;
}
