/*
 * Runs the player tests with a QApplication and a platform TApplication titled "Tovaly", the
 * caption that the tests expect on message boxes.
 */
#include "platform/application.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

// Under Xvfb the tests use the display the test command started.
int main(int argc, char **argv) {
    // On xcb the display must come from TOVALY_XVFB_DISPLAY; without it, the run stops with status
    // 1.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb")) {
        const QByteArray display = qgetenv("TOVALY_XVFB_DISPLAY");
        if (display.isEmpty()) {
            std::fprintf(stderr, "TOVALY_XVFB_DISPLAY is not set: run the tests through scripts/test.sh\n");
            return 1;
        }
        qputenv("DISPLAY", display);
    }
    QApplication qapp(argc, argv);
    platform::TApplication app;
    app.SetTitle(QStringLiteral("Tovaly"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
