// Whole movies: FWS/CWS header, tag lists, every tag parser, strict and lenient.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    namespace sf = swf::format;
    std::span<const std::uint8_t> in(data, size);
    sf::ParseOptions options;
    options.maxUncompressedSize = 8 << 20;
    auto strict = sf::parseMovie(in, options);
    options.lenient = true;
    auto lenient = sf::parseMovie(in, options);
    if (strict && !lenient)
        fuzzcheck::fail("lenient parse failed where strict parse succeeded");
    if (!lenient)
        return 0;
    // Compressed output only adds zlib time; CWS input is covered by the seeds.
    auto once = sf::writeMovie(*lenient, false);
    auto back = sf::parseMovie(once, options);
    if (!back)
        fuzzcheck::fail(back.error().what.c_str());
    if (sf::writeMovie(*back, false) != once)
        fuzzcheck::fail("movie written twice differs");
    return 0;
}
