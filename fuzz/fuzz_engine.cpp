// The whole movie through the engine: load, a few frames, the scene built and rendered small.
// Limits are tight so that a slow input fails as a hang, not as a timeout of the budget itself.
#include "moviehost/scenebuilder.h"
#include "swf/display/player.h"
#include "swf/render/renderer.h"

#include <QGuiApplication>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    swf::display::Player player;
    player.limits.secondsPerTick = 0.5;
    player.fixedTickMs = 1000.0 / 12;
    std::string error;
    if (!player.load({data, size}, error))
        return 0;
    for (int i = 0; i < 3; ++i)
        player.advance();
    player.getVariable("_root.a");
    swf::render::Library library(player.version());
    if (player.parsedMovie())
        library.addMovie(*player.parsedMovie());
    swf::render::renderImage(moviehost::BuildScene(player, library), QSize(80, 60));
    return 0;
}
