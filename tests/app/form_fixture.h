#pragma once

#include "app/koj.h"
#include "platform/application.h"
#include "platform/messages.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A shown main window driven by real pointer and key events through its window. Window moves are
// recorded instead of done.
struct FormFixture : ::testing::Test {
    void SetUp() override {
        application.SetTitle(QStringLiteral("Tovaly"));
        platform::SetWindowMoveForTests([this](QWidget *window, QPoint) { moves.push_back(window); });
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->move(60, 40);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        platform::SetWindowMoveForTests({});
        form.reset();
        Form1 = nullptr;
    }

    QWindow *window() const { return form->windowHandle(); }
    // A point of `w` (its centre by default) in window coordinates.
    QPoint on(const QWidget *w, QPoint local = QPoint(-1, -1)) const {
        if (local == QPoint(-1, -1))
            local = w->rect().center();
        return w->mapTo(form.get(), local);
    }
    void moveTo(QPoint p) { QTest::mouseMove(window(), p); }
    void click(QPoint p) {
        QTest::mouseMove(window(), p);
        QTest::mouseClick(window(), Qt::LeftButton, {}, p);
    }
    void key(Qt::Key k) { QTest::keyClick(window(), k); }

    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxScope boxScope{boxes};
    platform::TApplication application;
    std::unique_ptr<TForm1> form;
    std::vector<QWidget *> moves;
};
