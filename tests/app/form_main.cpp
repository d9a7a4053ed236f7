#include <QApplication>
#include <gtest/gtest.h>

// The main window's tests make the QApplication themselves. Under Xvfb they use the display the test
// command started.
int main(int argc, char **argv) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb")) {
        const QByteArray display = qgetenv("TOVALY_XVFB_DISPLAY");
        if (display.isEmpty()) {
            std::fprintf(stderr, "TOVALY_XVFB_DISPLAY is not set: run the tests through scripts/test.sh\n");
            return 1;
        }
        qputenv("DISPLAY", display);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
