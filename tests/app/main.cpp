#include <gtest/gtest.h>

// No QApplication here: the reader's own start-up makes it, as in the real program.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
