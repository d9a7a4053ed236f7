#include "platform/application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    platform::TApplication app;
    app.SetTitle(QStringLiteral("Tovaly"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
