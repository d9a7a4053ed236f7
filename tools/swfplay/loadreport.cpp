/*
 * Builds the damage line from the movie the player parsed: a truncation part, then a malformed
 * part counting unreadable tags at the top level and inside sprites, joined by "; ". No parsed
 * movie, or no damage, gives an empty string.
 */
#include "tools/swfplay/loadreport.h"

#include "swf/display/player.h"

#include <span>
#include <variant>

namespace swfplay {

namespace sf = swf::format;

namespace {

// The number of malformed tags, and the first one met in file order (depth first through sprites),
// whose code and offset the report quotes.
struct Malformed {
    int count = 0;
    const sf::MalformedTag *first = nullptr;
};

// Sprites nested kMaxSpriteNesting deep or more are not searched.
void countMalformed(std::span<const sf::Tag> tags, Malformed &out, int nesting) {
    for (const sf::Tag &tag : tags) {
        if (const auto *m = std::get_if<sf::MalformedTag>(&tag)) {
            if (!out.first)
                out.first = m;
            ++out.count;
        } else if (const auto *s = std::get_if<sf::DefineSprite>(&tag);
                   s && nesting < sf::kMaxSpriteNesting) {
            countMalformed(s->tags, out, nesting + 1);
        }
    }
}

} // namespace

std::string describeDamage(const swf::display::Player &player) {
    const sf::Movie *movie = player.parsedMovie();
    if (!movie)
        return {};
    std::string text;
    if (const auto &cut = movie->truncation) {
        // For a compressed movie the byte counts are marked as uncompressed, e.g. "ends at byte
        // 900 of 2000 (uncompressed)".
        text = "truncated: the file ends at byte " + std::to_string(cut->bytesRead) + " of " +
               std::to_string(cut->declaredLength) +
               (movie->header.compression == sf::Compression::None ? "" : " (uncompressed)") + ", " +
               std::to_string(cut->framesRead) + " of " + std::to_string(movie->header.frameCount) +
               " frames read; playing what was read";
    }
    Malformed bad;
    // The tag the file ends in is cut, not malformed: the truncation says it.
    std::span<const sf::Tag> tags(movie->tags);
    // Only the last top-level tag is dropped; malformed tags before it still count.
    if (movie->truncation && !tags.empty())
        tags = tags.first(tags.size() - 1);
    countMalformed(tags, bad, 0);
    if (bad.first) {
        if (!text.empty())
            text += "; ";
        text += "malformed: " + std::to_string(bad.count) + (bad.count == 1 ? " tag" : " tags") +
                " could not be read, the first (code " + std::to_string(bad.first->code) + ") at byte " +
                std::to_string(bad.first->error.offset) + ": " + bad.first->error.what + "; playing the rest";
    }
    return text;
}

} // namespace swfplay
