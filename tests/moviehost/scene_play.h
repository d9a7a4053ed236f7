// Plays a movie from our writer for some frames and draws what the scene builder makes of it, at
// the movie's own size (200 x 150); checks of the picture's colours.
#pragma once

#include "fixtures/movie_builder.h"

#include "moviehost/scenebuilder.h"
#include "swf/display/player.h"
#include "swf/render/renderer.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline QImage play(const fixtures::MovieBuilder &m, int frames = 2) {
    swf::display::Player player;
    std::string error;
    const auto bytes = m.bytes();
    EXPECT_TRUE(player.load(bytes, error)) << error;
    for (int f = 1; f < frames; ++f)
        player.advance();
    swf::render::Library library(player.version());
    library.addMovie(*player.parsedMovie());
    return swf::render::renderImage(moviehost::BuildScene(player, library), QSize(200, 150))
        .convertToFormat(QImage::Format_RGB32);
}

// Whether the pixel is within `levels` of the colour in each channel (edges are anti-aliased; we
// sample inside).
inline ::testing::AssertionResult near(const QImage &image, int x, int y, QRgb want, int levels = 4) {
    const QRgb got = image.pixel(x, y);
    if (std::abs(qRed(got) - qRed(want)) <= levels && std::abs(qGreen(got) - qGreen(want)) <= levels &&
        std::abs(qBlue(got) - qBlue(want)) <= levels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << QColor(got).name().toStdString() << ", expected "
           << QColor(want).name().toStdString();
}
