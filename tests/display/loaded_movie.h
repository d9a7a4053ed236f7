// A movie loaded into a player, with the trace and log lines it wrote.
#pragma once

#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "swf/display/player.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct LoadedMovie {
    swf::display::Player player;
    std::vector<std::string> traces, logs;
    // On a host whose code page is `codePage` (windows-1252 unless given).
    explicit LoadedMovie(const std::vector<std::uint8_t> &bytes, const swf::format::CodePage &codePage = {}) {
        player.codePage = codePage;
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

// The trace lines of a movie of `version` whose one frame runs `script`.
inline std::vector<std::string> scriptTraces(int version,
                                             const std::function<void(fixtures::Avm1Assembler &)> &script) {
    fixtures::MovieBuilder mb(version);
    fixtures::Avm1Assembler a;
    script(a);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    return m.traces;
}

// this.createEmptyMovieClip(name, depth)
inline void emptyClip(fixtures::Avm1Assembler &a, const char *name, int depth) {
    a.pushInt(depth).push(name).pushInt(2).push("this").op(swf::format::ActionCode::GetVariable);
    a.push("createEmptyMovieClip").op(swf::format::ActionCode::CallMethod).op(swf::format::ActionCode::Pop);
}
