/*
 * Checks the embedded lesson library against the lesson files on disk, and drives the build step
 * that produces it. The first test walks numbers just past the lesson range at both ends. It
 * requires a resource for exactly the lesson numbers, and checks each embedded copy byte for byte
 * against its file, as a container and under the lesson contract. The second test writes
 * placeholder lessons to a temporary folder and runs the check-library program on it. It then
 * removes, corrupts and relabels some files, and reads the program's report, exit status, resource
 * list and dependency file.
 */
#include "helpers.h"

#include "lessons/library.h"
#include "lessons/placeholder.h"
#include "platform/resources.h"
#include "store/container.h"
#include "store/contract.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storetest;

namespace {

const QString kLessonDir = QStringLiteral(LESSON_DIR);

QString containerFile(const QString &dir, int n) {
    return dir + QStringLiteral("/TTKOJ%1.qev").arg(n);
}

} // namespace

TEST(LessonLibrary, EveryLessonIsEmbeddedAsAValidLesson) {
    int found = 0;
    for (int n = -1; n <= 300; ++n) {
        const QString name = QStringLiteral("ttkoj%1").arg(n);
        // Stops the test at the first mismatch, so the failure names the number whose resource is
        // wrongly present or absent.
        ASSERT_EQ(platform::HasResource("aaa", name), lessons::isLessonNumber(n)) << n;
        if (!lessons::isLessonNumber(n))
            continue;
        ++found;
        const QByteArray c = platform::FindResource("aaa", name);
        EXPECT_EQ(c, readHostFile(containerFile(kLessonDir, n))) << n;
        const store::ContainerCheck check = store::checkContainer(span(c));
        ASSERT_TRUE(check.ok()) << n;
        EXPECT_TRUE(store::checkLessonContract(check.movie).ok()) << n;
    }
    // Ties the count of lesson numbers to the 292 resource entries the build step must write.
    EXPECT_EQ(found, 292);
}

TEST(LessonLibrary, BuildStepNamesMissingAndInvalidLessons) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path() + "/lessons";
    ASSERT_TRUE(QDir().mkpath(dir));
    for (int n : lessons::lessonNumbers())
        ASSERT_TRUE(writeHostFile(containerFile(dir, n),
                                  bytes(lessons::placeholderContainer(lessons::placeholderLesson(n)))));
    const QString qrc = tmp.path() + "/lessons.qrc", dep = tmp.path() + "/lessons.qrc.d";

    const ProcessResult good = runProgram(CHECK_LIBRARY_PATH, {dir, qrc, dep});
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    // Every lesson gets exactly one alias entry in the resource list.
    EXPECT_EQ(readHostFile(qrc).count("<file alias=\"TTKOJ"), 292);

    QFile::remove(containerFile(dir, 5));
    QFile::remove(containerFile(dir, 296));
    QByteArray bad = readHostFile(containerFile(dir, 17));
    // Flipping the lowest bit of the last byte makes lesson 17 fail the container check, which the
    // report below attributes to the Adler-32 check value.
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
    ASSERT_TRUE(writeHostFile(containerFile(dir, 17), bad));
    lessons::PlaceholderLesson notALesson = lessons::placeholderLesson(40);
    // Lesson 40 stays a well-formed container but fails the contract on its marker, which the
    // --no-contract run below relies on.
    notALesson.marker = "-1";
    ASSERT_TRUE(writeHostFile(containerFile(dir, 40), bytes(lessons::placeholderContainer(notALesson))));

    const ProcessResult r = runProgram(CHECK_LIBRARY_PATH, {dir, qrc, dep});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("missing lessons (2): 5, 296")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("invalid lessons (2): 17, 40")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("TTKOJ17.qev: the Adler-32 check value")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("TTKOJ40.qev: the marker koj1 is -1")) << r.err.toStdString();
    // The resource list written by the successful run must be gone after a failed run.
    EXPECT_FALSE(QFile::exists(qrc)) << "nothing to embed";
    // The dependency file still lists the absent file, so creating it later triggers the step
    // again.
    EXPECT_TRUE(readHostFile(dep).contains("TTKOJ5.qev"))
        << "a missing lesson, once made, runs the step again";

    const ProcessResult lenient = runProgram(CHECK_LIBRARY_PATH, {"--no-contract", dir, qrc, dep});
    EXPECT_EQ(lenient.exitCode, 1);
    // Without the contract check lesson 40 passes while lesson 17 still fails, so the run still
    // exits 1.
    EXPECT_TRUE(lenient.err.contains("invalid lessons (1): 17")) << lenient.err.toStdString();
}
