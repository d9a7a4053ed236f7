/*
 * Checks the message-box seam and the guard around handlers. ScriptedMessageBoxes, installed for
 * its lifetime by MessageBoxScope, records each box and answers questions from its script. Guarded
 * runs a callable and reports what it throws without passing it on.
 */
#include "platform/application.h"
#include "platform/messages.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace platform;

TEST(MessageSeam, RecordsEveryBoxAndAnswersFromScript) {
    ScriptedMessageBoxes boxes;
    // Only questions take answers: the Ok warning gets Ok without using the script, q2 gets
    // Cancel, and q3, after the script runs out, gets No.
    boxes.answers = {BoxAnswer::Yes, BoxAnswer::Cancel};
    MessageBoxScope scope(boxes);
    EXPECT_EQ(ShowBox(BoxKind::Question, BoxButtons::YesNoCancel, "c", "q1"), BoxAnswer::Yes);
    EXPECT_EQ(ShowBox(BoxKind::Warning, BoxButtons::Ok, "c", "w"), BoxAnswer::Ok);
    EXPECT_EQ(ShowBox(BoxKind::Question, BoxButtons::YesNoCancel, "c", "q2"), BoxAnswer::Cancel);
    EXPECT_EQ(ShowBox(BoxKind::Question, BoxButtons::YesNoCancel, "c", "q3"), BoxAnswer::No);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[1].kind, BoxKind::Warning);
    EXPECT_EQ(boxes.boxes[3].text, "q3");
}

TEST(Guard, ReportsWhatEscapesAndGoesOn) {
    ScriptedMessageBoxes boxes;
    MessageBoxScope scope(boxes);
    TApplication app;
    // The application title becomes the caption of each report box.
    app.SetTitle("Tovaly");
    bool after = false;
    Guarded([] { throw EConvertError("“x”不是有效的整数值"); });
    // An exception that is not one of the platform's own is still reported, but with empty text,
    // as is the thrown int.
    Guarded([] { throw std::runtime_error("not ours"); });
    Guarded([] { throw 42; });
    // None of the throws escaped Guarded, so this call still runs.
    Guarded([&] { after = true; });
    EXPECT_TRUE(after);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].kind, BoxKind::Report);
    EXPECT_EQ(boxes.boxes[0].caption, "Tovaly");
    EXPECT_EQ(boxes.boxes[0].text, "“x”不是有效的整数值");
    EXPECT_EQ(boxes.boxes[1].text, "");
    EXPECT_EQ(boxes.boxes[2].text, "");
}

TEST(Heap, CanBeMadeToFail) {
    void *p = GetMem(144);
    EXPECT_NE(p, nullptr);
    FreeMem(p);
    // The hook makes GetMem return nullptr and is switched off again so that later tests allocate
    // normally.
    SetHeapExhaustedForTests(true);
    EXPECT_EQ(GetMem(144), nullptr);
    SetHeapExhaustedForTests(false);
}
