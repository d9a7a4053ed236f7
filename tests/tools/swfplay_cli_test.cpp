// swfplay run headless as authors run it: a movie file, --frames, --trace and --get, with the code
// page chosen by --codepage or by the locale of its environment.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An exit code of -1 means the program crashed or could not be waited for.
struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome swfplay(const QStringList &args, const QString &locale) {
    QProcess p;
    // LC_ALL and LC_CTYPE would take precedence over LANG, so removing them lets LANG alone pick
    // the locale each case names.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LC_ALL");
    env.remove("LC_CTYPE");
    env.insert("LANG", locale);
    // The offscreen platform lets the player run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(SWFPLAY_PATH, args);
    Outcome r;
    // Waits with no time limit. A failed wait returns exitCode -1 and no output.
    if (!p.waitForFinished(-1))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST(SwfplayCli, Swf5TextInTheCodePage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A SWF 5 movie written on a Chinese system: it traces its caption and keeps it in tt.
    const auto gbk = swf::format::CodePage::named("GBK").value();
    // The caption and the value of tt are stored as GBK bytes in a version 5 movie.
    fixtures::MovieBuilder mb(5);
    mb.doAction(fixtures::Avm1Assembler()
                    .trace(fixtures::movieText("第一页", 5, gbk))
                    .setVar("tt", fixtures::movieText("电和磁", 5, gbk))
                    .bytes())
        .showFrame();
    const auto bytes = mb.bytes();
    const QString movie = dir.filePath("lesson.swf");
    QFile f(movie);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    f.close();
    const QStringList movieArgs{"--frames", "1", "--trace", "--get", "tt", movie};
    // Output is UTF-8 whatever the locale.
    const QString chinese = "第一页\ntt=电和磁\n";
    // The same GBK bytes read as windows-1252 and printed as UTF-8. Any case that expects this
    // string has read the movie in that code page.
    const QString western = "µÚÒ»Ò³\ntt=µçºÍ´Å\n";
    const struct {
        const char *what;
        QStringList options;
        QString locale;
        QString out;
    } cases[] = {
        {"a Chinese locale reads GBK", {}, "zh_CN.UTF-8", chinese},
        {"whatever its character set", {}, "zh_CN.GB2312", chinese},
        {"a Western locale reads windows-1252", {}, "en_US.UTF-8", western},
        {"and so does the C locale", {}, "C", western},
        {"--codepage names the code page", {"--codepage", "GBK"}, "en_US.UTF-8", chinese},
        {"by its Windows number too", {"--codepage", "936"}, "C", chinese},
        {"--codepage over the locale", {"--codepage", "windows-1252"}, "zh_CN.UTF-8", western},
    };
    // A Chinese locale selects GBK whatever its character set. Other locales, the C locale
    // included, select windows-1252. --codepage, given by name or by number, wins over the locale.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = swfplay(c.options + movieArgs, c.locale);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
    }
    // An unknown code page is a usage error: the run exits with 2, names the code page on standard
    // error and writes no trace output.
    const Outcome bad = swfplay(QStringList{"--codepage", "no-such-code-page"} + movieArgs, "C");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("unknown code page no-such-code-page")) << bad.err.toStdString();
    EXPECT_TRUE(bad.out.isEmpty());
}
