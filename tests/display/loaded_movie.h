// A movie loaded into a player, with the trace and log lines it wrote.
#pragma once

#include "swf/display/player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct LoadedMovie {
    swf::display::Player player;
    std::vector<std::string> traces, logs;
    explicit LoadedMovie(const std::vector<std::uint8_t> &bytes) {
        player.setTraceHandler([this](const std::string &s) { traces.push_back(s); });
        player.setLogHandler([this](const std::string &s) { logs.push_back(s); });
        std::string error;
        ok = player.load(bytes, error);
        EXPECT_TRUE(ok) << error;
    }
    void advance(int ticks) {
        for (int i = 0; i < ticks; ++i)
            player.advance();
    }
    bool ok = false;
};
