/*
 * Checks that FindResource matches type and name without regard to case and raises EResNotFound
 * when no resource matches, while HasResource answers false.
 */
#include "platform/exceptions.h"
#include "platform/resources.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Resources, FoundWithoutRegardToCase) {
    const struct {
        const char *type, *name, *content;
    } cases[] = {
        {"aaa", "ttkoj155", "QEVKOJ-155"},
        {"AAA", "TTKOJ155", "QEVKOJ-155"},
        {"Aaa", "TtKoJ0", "QEVKOJ-0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindResource(c.type, c.name), QByteArray(c.content)) << c.type << "/" << c.name;
}

TEST(Resources, MissingOneRaisesResNotFound) {
    // A shorter name, a longer name with a matching prefix, an empty name and a path-like name all
    // miss.
    for (const char *name : {"ttkoj2", "ttkoj1550", "", "../ttkoj155"}) {
        EXPECT_THROW(FindResource("aaa", name), EResNotFound) << name;
        EXPECT_FALSE(HasResource("aaa", name));
    }
    EXPECT_THROW(FindResource("bbb", "ttkoj155"), EResNotFound);
}
