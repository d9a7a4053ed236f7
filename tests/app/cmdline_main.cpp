// Runs the real executable on the Xvfb display with command lines Qt would act on, and checks
// that none of them changes what the reader does: the same window, closed by "下课" with exit code 0,
// nothing written.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The virtual X display. main refuses to run without it and exports it as DISPLAY for the reader,
// xdotool and xprop.
QByteArray display() {
    return qgetenv("TOVALY_XVFB_DISPLAY");
}

struct ReaderRun {
    QString error;
    QString title;
    QString geometry;
    QString names; // the window's name properties, as a task bar reads them
    int exitCode = -1;
    QByteArray output;
    QStringList leftOver;
};

// Kills a helper that runs past 15 s and returns its trimmed standard output.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(15000))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList &args) {
    return run(QStringLiteral("xdotool"), args);
}

// Each run gets a fresh owner-only XDG_RUNTIME_DIR that is also the working directory, so anything
// the reader writes shows up in leftOver.
ReaderRun runReader(const QStringList &args) {
    ReaderRun r;
    QTemporaryDir runtime;
    QDir(runtime.path()).mkpath(QStringLiteral("."));
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess reader;
    reader.setProcessEnvironment(env);
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.setWorkingDirectory(runtime.path());
    reader.start(QStringLiteral(TOVALY_EXE), args);
    if (!reader.waitForStarted(10000)) {
        r.error = QStringLiteral("reader did not start");
        return r;
    }
    const QString pid = QString::number(reader.processId());
    // --sync waits until a visible window of that process exists; only the first window id is
    // used.
    const QString window = xdotool({"search", "--sync", "--onlyvisible", "--pid", pid}).section('\n', 0, 0);
    if (window.isEmpty()) {
        reader.kill();
        reader.waitForFinished();
        r.error = QStringLiteral("no window appeared");
        return r;
    }
    r.title = xdotool({"getwindowname", window});
    // The third line of getwindowgeometry output, which holds the size as "Geometry: WxH".
    r.geometry = xdotool({"getwindowgeometry", window}).section('\n', 2, 2).trimmed();
    r.names = run(QStringLiteral("xprop"), {"-id", window, "WM_NAME", "_NET_WM_NAME", "WM_CLASS"});
    // Clicks at 472,701 inside the window, the control that must end the reader with exit code 0.
    xdotool({"mousemove", "--window", window, "472", "701", "click", "1"}); // SpeedButton3, "下课"
    if (!reader.waitForFinished(20000)) {
        reader.kill();
        reader.waitForFinished();
        r.error = QStringLiteral("reader did not end after 下课");
    }
    // A crash reports -1, so it never passes as exit code 0.
    r.exitCode = reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    r.output = reader.readAll();
    // Hidden entries are listed too, so dot files the reader leaves behind are caught.
    r.leftOver = QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return r;
}

TEST(CommandLine, ArgumentsMakeNoDifference) {
    const ReaderRun plain = runReader({});
    ASSERT_TRUE(plain.error.isEmpty()) << plain.error.toStdString();
    EXPECT_EQ(plain.geometry, QStringLiteral("Geometry: 844x738"));
    // The task bar shows the application title, and finds the desktop entry by the class.
    EXPECT_EQ(plain.names, QStringLiteral("WM_NAME(STRING) = \"Tovaly\"\n"
                                          "_NET_WM_NAME(UTF8_STRING) = \"Tovaly\"\n"
                                          "WM_CLASS(STRING) = \"tovaly\", \"tovaly\""));
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_TRUE(plain.leftOver.isEmpty()) << plain.leftOver.join(' ').toStdString();

    // Qt platform, window and style options, help and version flags, and stray arguments including
    // one of 10000 characters. Each must give the same window, output and exit as the plain run.
    const QStringList cases[] = {
        {"-platform", "offscreen"},
        {"-reverse", "-qwindowtitle", "Other", "-qwindowgeometry", "100x100+0+0", "-style", "Fusion"},
        {"--help", "-v", "--version"},
        {"c:\\mtemp.qev", "ttkoj155", QString(10000, QChar('x'))},
    };
    for (const QStringList &args : cases) {
        // The trace is cut to 80 characters so that the long argument stays readable.
        SCOPED_TRACE(args.join(' ').left(80).toStdString());
        const ReaderRun r = runReader(args);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.title, plain.title);
        EXPECT_EQ(r.names, plain.names);
        EXPECT_EQ(r.geometry, plain.geometry);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, plain.output);
        EXPECT_TRUE(r.leftOver.isEmpty()) << r.leftOver.join(' ').toStdString();
    }
}

} // namespace

int main(int argc, char **argv) {
    // The application object is built before gtest parses argv, which removes gtest's own flags.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (display().isEmpty()) {
        std::fprintf(stderr, "TOVALY_XVFB_DISPLAY is not set: run the tests through scripts/test.sh\n");
        return 1;
    }
    qputenv("DISPLAY", display());
    return RUN_ALL_TESTS();
}
