/*
 * Tests the store's container around SWF movies. wrapMovie turns a compressed (CWS) or
 * uncompressed (FWS) movie into a container, with warnings or an error. checkContainer lists what
 * is wrong with container bytes and yields the inflated movie. unwrapContainer turns a container
 * back into a movie. Movies are numbered placeholder lessons written by the SWF writer, and each
 * failing case edits one byte or the length of good bytes, then looks for a key phrase in the
 * error or problem texts.
 */
#include "helpers.h"

#include "lessons/placeholder.h"
#include "store/container.h"
#include "swf/format/movie.h"

#include <gtest/gtest.h>
#include <string>

using namespace storetest;
namespace sf = swf::format;

namespace {

// Builds the placeholder movie for a lesson number in memory; the tests turn it into bytes with
// writeMovie, compressed or not.
sf::Movie lessonMovie(int number) {
    return lessons::placeholderMovie(lessons::placeholderLesson(number));
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Joins the problems with "; " so one substring search covers them all, and a failing expectation
// prints every one; the result is empty when there are none.
std::string allProblems(const store::ContainerCheck &c) {
    std::string s;
    for (const std::string &p : c.problems)
        s += p + "; ";
    return s;
}

} // namespace

TEST(Container, WrapTakesCompressedAndUncompressedMovies) {
    const sf::Movie movie = lessonMovie(9);
    const std::vector<std::uint8_t> fws = sf::writeMovie(movie, false);
    const std::vector<std::uint8_t> cws = sf::writeMovie(movie, true);
    for (const auto &input : {cws, fws}) {
        // Labels the trace by the signature, CWS or FWS, taken from the input's first byte.
        SCOPED_TRACE(std::string(1, char(input[0])) + "WS");
        const store::WrapResult w = store::wrapMovie(input);
        ASSERT_TRUE(w.ok()) << w.error;
        EXPECT_TRUE(w.warnings.empty());
        EXPECT_EQ(bytes(w.container).left(6), QByteArray("QEVKOJ"));
        // For both inputs, bytes 6 to 9 of the container hold the same value as bytes 4 to 7 of
        // the uncompressed movie, its file length field.
        EXPECT_EQ(bytes(w.container).mid(6, 4), bytes(fws).mid(4, 4)) << "the movie's length";
        if (input[0] == 'C') {
            EXPECT_EQ(w.container.size(), cws.size());
            // Bytes 10 on of a CWS file follow its 8-byte SWF header and the 2-byte zlib header,
            // so a container of equal size carries that compressed data as it stands after its 10
            // bytes of magic and length.
            EXPECT_EQ(bytes(w.container).mid(10), bytes(cws).mid(10)) << "body taken unchanged";
        }
        const store::ContainerCheck c = store::checkContainer(w.container);
        EXPECT_TRUE(c.ok()) << allProblems(c);
        EXPECT_EQ(c.movie, fws) << "inflates to the uncompressed movie";

        const store::WrapResult u = store::unwrapContainer(w.container);
        ASSERT_TRUE(u.ok());
        EXPECT_EQ(bytes(u.container), expectedMovie(bytes(w.container)));
        const auto back = sf::parseMovie(u.container);
        ASSERT_TRUE(back.ok()) << back.error().what;
        // Comparing parsed tags rather than bytes confirms the round trip keeps every tag,
        // whatever compression the unwrapped bytes use.
        EXPECT_EQ(back->tags, sf::parseMovie(fws)->tags);
    }
}

TEST(Container, WrapWarnsAboutWhatTheReaderChanges) {
    sf::Movie movie = lessonMovie(1);
    movie.header.version = 5;
    std::vector<std::uint8_t> fws = sf::writeMovie(movie, false);
    // Adds three to the low byte of the length field; the cast wraps the sum modulo 256.
    fws[4] = static_cast<std::uint8_t>(fws[4] + 3); // file length off by three
    const store::WrapResult w = store::wrapMovie(fws);
    ASSERT_TRUE(w.ok()) << w.error;
    // The warnings come in a fixed order: the version first, then the file length.
    ASSERT_EQ(w.warnings.size(), 2u);
    EXPECT_TRUE(contains(w.warnings[0], "version 5"));
    EXPECT_TRUE(contains(w.warnings[1], "file length"));
    EXPECT_TRUE(store::checkContainer(w.container).ok()) << "the container gets the real length";
}

TEST(Container, WrapRefusesWhatIsNoUsableMovie) {
    const std::vector<std::uint8_t> cws = sf::writeMovie(lessonMovie(3 + 1), true);
    auto changed = [&](auto edit) {
        std::vector<std::uint8_t> v = cws;
        edit(v);
        return v;
    };
    // Each bad input must yield an error containing the given phrase and leave the container
    // empty.
    const struct {
        const char *what;
        std::vector<std::uint8_t> input;
        const char *error;
    } cases[] = {
        {"empty", {}, "no SWF movie"},
        {"text", vec("hello, world"), "no SWF movie"},
        {"a PNG image", vec("\x89PNG\r\n\x1a\n0000000000"), "no SWF movie"},
        {"lower-case signature", changed([](auto &v) { v[0] = 'c'; }), "no SWF movie"},
        {"LZMA movie", changed([](auto &v) { v[0] = 'Z'; }), "LZMA"},
        {"truncated stream", changed([](auto &v) { v.resize(v.size() - 30); }), "truncated"},
        {"corrupt stream", changed([](auto &v) { v[9] ^= 0xFF; }), "deflate"},
        {"bytes after the stream", changed([](auto &v) {
             // Appends three bytes after the compressed stream; the error counts them.
             v.insert(v.end(), {1, 2, 3});
         }),
         "3 bytes follow"},
        {"header only", changed([](auto &v) { v.resize(8); }), "truncated"},
    };
    for (const auto &c : cases) {
        const store::WrapResult w = store::wrapMovie(c.input);
        EXPECT_FALSE(w.ok()) << c.what;
        EXPECT_TRUE(contains(w.error, c.error)) << c.what << ": " << w.error;
        EXPECT_TRUE(w.container.empty()) << c.what;
    }
}

TEST(Container, UnwrapRefusesDataWithoutTheHeader) {
    // An empty input, the magic followed by only three bytes, the magic in lower case, and the
    // start of a compressed movie without the container magic must all fail with a non-empty
    // error.
    for (const char *input : {"", "QEVKOJ123", "qevkoj1234567890", "CWS\x06\x10\x00\x00\x00\x78\x9c"}) {
        const store::WrapResult u = store::unwrapContainer(vec(input));
        EXPECT_FALSE(u.ok()) << input;
        EXPECT_FALSE(u.error.empty());
    }
}

TEST(Container, CheckNamesWhatIsWrong) {
    // Wrapping a compressed lesson gives the good container that each case below edits.
    const std::vector<std::uint8_t> good = store::wrapMovie(sf::writeMovie(lessonMovie(7), true)).container;
    ASSERT_TRUE(store::checkContainer(good).ok());
    auto changed = [&](auto edit) {
        std::vector<std::uint8_t> v = good;
        edit(v);
        return v;
    };
    // Byte 6 starts the length field, byte 10 the compressed body, and the last four bytes hold
    // the Adler-32 check value; each edit aims at one of these.
    const struct {
        const char *what;
        std::vector<std::uint8_t> input;
        const char *problem;
    } cases[] = {
        {"magic in lower case", changed([](auto &v) { v[0] = 'q'; }), "magic"},
        {"a plain compressed movie", store::unwrapContainer(good).container, "magic"},
        {"too short", changed([](auto &v) { v.resize(12); }), "too short"},
        {"length field off by one", changed([](auto &v) { v[6] ^= 1; }), "length field"},
        {"check value wrong", changed([](auto &v) { v.back() ^= 0x40; }), "Adler-32"},
        {"check value missing", changed([](auto &v) { v.resize(v.size() - 4); }), "Adler-32"},
        {"truncated body", changed([](auto &v) { v.resize(v.size() / 2); }), "truncated"},
        {"corrupt body", changed([](auto &v) { v[10] = 0xFF; }), "deflate"},
        {"bytes after the check value", changed([](auto &v) { v.push_back(0); }), "1 bytes follow"},
    };
    for (const auto &c : cases) {
        const store::ContainerCheck r = store::checkContainer(c.input);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(contains(allProblems(r), c.problem)) << c.what << ": " << allProblems(r);
    }
    // The second argument caps the inflated size, and this movie inflates past 100 bytes, so the
    // check names the cap.
    const store::ContainerCheck capped = store::checkContainer(good, 100);
    EXPECT_TRUE(contains(allProblems(capped), "more than 100 bytes")) << allProblems(capped);
}
