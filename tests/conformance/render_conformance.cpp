// Renders the picture tests of conformance corpora through swfplay at each movie's own size and
// compares them with the expected pictures. A test passes when at most 0.5 % of its pixels differ
// by more than 24 levels in any channel.
//
//   render_conformance --swfplay PATH --known FILE --target N [--results DIR] CORPUS...
//
// A corpus is a folder with manifest.tsv (columns name, num_frames, expected, and has_png where
// the expected column names the trace output). Rows whose expected file is a PNG are picture
// tests; with has_png set, the picture is the test folder's *expected*.png. Known failures are
// listed one a line as "corpus/name reason"; a listed test that passes is reported. --results
// receives NAME.actual.png and NAME.diff.png (differing pixels in red) for every failing test.
// Exit code 1 below the target.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

// A pixel differs only when some channel, alpha included, is more than 24 levels off; a difference
// of exactly 24 still matches.
constexpr int kTolerance = 24;
// For a 400x400 movie, up to 800 of its 160000 pixels may differ and the test still passes.
constexpr double kMaxDifferingShare = 0.005;
// At most this many swfplay processes run at once.
constexpr int kParallel = 2;
// The wait is counted from the moment finish starts waiting on a process, not from its start, so a
// run that waited behind an earlier one has had longer in all.
constexpr int kTimeoutMs = 30000;

// The name is "corpus folder name/test name". It is matched against the known-failures list and,
// with slashes replaced, names the files written to --results.
struct Case {
    QString name; // corpus folder name / test name
    QString dir;
    QString swf;
    QString expected;
    int frames = 1;
};

// Each line is flushed at once so progress shows while the slow runs go on.
void out(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Yields no cases when the manifest cannot be opened or lacks a required column. Rows without a
// name or without a picture to compare are skipped silently.
std::vector<Case> readCorpus(const QString &corpus) {
    std::vector<Case> cases;
    QFile f(corpus + QStringLiteral("/manifest.tsv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out(QStringLiteral("cannot read %1/manifest.tsv").arg(corpus));
        return cases;
    }
    const QString label = QFileInfo(corpus).fileName();
    // Columns are found by header name, so their order is free. has_png may be absent, leaving
    // pngCol at -1.
    const QStringList header = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char('\t'));
    const qsizetype nameCol = header.indexOf(QStringLiteral("name"));
    const qsizetype framesCol = header.indexOf(QStringLiteral("num_frames"));
    const qsizetype expectedCol = header.indexOf(QStringLiteral("expected"));
    const qsizetype pngCol = header.indexOf(QStringLiteral("has_png"));
    if (nameCol < 0 || framesCol < 0 || expectedCol < 0) {
        out(QStringLiteral("%1/manifest.tsv lacks name, num_frames or expected").arg(corpus));
        return cases;
    }
    while (!f.atEnd()) {
        const QStringList row = QString::fromUtf8(f.readLine()).split(QLatin1Char('\t'));
        // A missing column (-1) or a row shorter than the header yields an empty string instead of
        // an out-of-range read.
        auto col = [&](qsizetype i) { return i >= 0 && i < row.size() ? row[i].trimmed() : QString(); };
        const QString name = col(nameCol);
        if (name.isEmpty())
            continue;
        Case c;
        c.name = label + QLatin1Char('/') + name;
        c.dir = corpus + QLatin1Char('/') + name;
        c.swf = c.dir + QStringLiteral("/test.swf");
        // Empty, non-numeric or zero frame counts become 1.
        c.frames = std::max(1, col(framesCol).toInt());
        // A PNG named in the expected column wins over has_png. Other rows need has_png exactly
        // "1" to count as picture tests.
        if (col(expectedCol).endsWith(QStringLiteral(".png"))) {
            c.expected = c.dir + QLatin1Char('/') + col(expectedCol);
        } else if (col(pngCol) == QStringLiteral("1")) {
            // When several files match, the first name in the listing is used.
            const QStringList pngs = QDir(c.dir).entryList({QStringLiteral("*expected*.png")}, QDir::Files);
            if (pngs.isEmpty())
                continue;
            c.expected = c.dir + QLatin1Char('/') + pngs.front();
        } else {
            continue;
        }
        cases.push_back(c);
    }
    return cases;
}

// Empty when the pictures agree; otherwise why not. diff receives the difference map.
QString compare(const QImage &actual0, const QImage &expected0, QImage &diff) {
    // A size mismatch fails before any pixel is read and leaves diff null, so no diff picture is
    // saved for it.
    if (actual0.size() != expected0.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual0.width())
            .arg(actual0.height())
            .arg(expected0.width())
            .arg(expected0.height());
    // Converting both images lets every scanline be read as QRgb, whatever format the PNG loaded
    // in.
    const QImage actual = actual0.convertToFormat(QImage::Format_ARGB32);
    const QImage expected = expected0.convertToFormat(QImage::Format_ARGB32);
    diff = QImage(expected.size(), QImage::Format_ARGB32);
    qsizetype differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const QRgb *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        QRgb *d = reinterpret_cast<QRgb *>(diff.scanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            // Example: actual (100,100,100,255) against expected (130,100,100,255) gives delta 30,
            // which exceeds 24 and marks the pixel red.
            const int delta =
                std::max({std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                          std::abs(qBlue(a[x]) - qBlue(e[x])), std::abs(qAlpha(a[x]) - qAlpha(e[x]))});
            // Matching pixels are drawn as a pale copy of the expected picture: qGray 0 maps to
            // 170 and 255 to 255, so red differences stand out.
            const int grey = qGray(e[x]) / 3 + 170;
            if (delta > kTolerance) {
                ++differing;
                d[x] = qRgb(255, 0, 0);
            } else {
                d[x] = qRgb(grey, grey, grey);
            }
        }
    }
    // The max with 1 keeps a zero-area picture from dividing by zero; it then has share 0 and
    // passes.
    const double share =
        double(differing) / std::max<qsizetype>(1, qsizetype(expected.width()) * expected.height());
    if (share <= kMaxDifferingShare)
        return {};
    // Example: 1200 differing pixels of 160000 reads "0.75 % of pixels differ".
    return QStringLiteral("%1 % of pixels differ").arg(share * 100, 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString swfplay, known, results;
    int target = 0;
    QStringList corpora;
    const QStringList args = app.arguments();
    // value() consumes the following argument by advancing i. An option at the end gets an empty
    // string, and any unrecognised argument is taken as a corpus.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QStringLiteral("--swfplay"))
            swfplay = value();
        else if (a == QStringLiteral("--known"))
            known = value();
        else if (a == QStringLiteral("--target"))
            target = value().toInt();
        else if (a == QStringLiteral("--results"))
            results = value();
        else
            corpora << a;
    }
    // --known and --target are optional; with target 0 the exit code is 0 however many tests fail.
    if (swfplay.isEmpty() || corpora.isEmpty()) {
        out(QStringLiteral("usage: render_conformance --swfplay PATH --known FILE --target N [--results DIR] "
                           "CORPUS..."));
        return 2;
    }
    QSet<QString> knownNames;
    if (!known.isEmpty()) {
        QFile f(known);
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            while (!f.atEnd()) {
                const QString line = QString::fromUtf8(f.readLine()).trimmed();
                if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                    knownNames.insert(line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0));
            }
    }
    if (!results.isEmpty())
        QDir().mkpath(results);
    // A relative path would otherwise be resolved against each test's folder, which becomes the
    // process's working directory.
    swfplay = QFileInfo(swfplay).absoluteFilePath(); // each movie runs in its own folder

    std::deque<Case> todo;
    for (const QString &corpus : corpora)
        for (Case &c : readCorpus(QDir(corpus).absolutePath()))
            todo.push_back(std::move(c));
    // Counted before any test runs, so tests that fail to start or time out still count in the
    // total.
    const qsizetype total = qsizetype(todo.size());

    // Holds the pictures swfplay writes; the folder and its files are removed when main returns.
    QTemporaryDir work;
    struct Running {
        Case c;
        QString png;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Running> running;
    int passed = 0;
    // A running serial gives every run its own PNG name, so tests with the same name in different
    // corpora never overwrite each other.
    int serial = 0;
    // start launches the process without waiting for it; finish collects the result later.
    auto start = [&](Case c) {
        Running r;
        r.png = work.filePath(QStringLiteral("%1.png").arg(serial++));
        r.process = std::make_unique<QProcess>();
        r.process->setWorkingDirectory(c.dir);
        r.process->setProcessChannelMode(QProcess::MergedChannels);
        // Movies may load the files beside them, as the trace corpora's runs let them, and play
        // in the code page the pictures were made in.
        r.process->start(swfplay, {QStringLiteral("--allow-local"), QStringLiteral("--codepage"),
                                   QStringLiteral(CONFORMANCE_CODEPAGE), QStringLiteral("--frames"),
                                   QString::number(c.frames), QStringLiteral("--native"),
                                   QStringLiteral("--png"), r.png, c.swf});
        // The case is moved only after its dir and swf were used to launch the process.
        r.c = std::move(c);
        running.push_back(std::move(r));
    };
    // Checks run in order and the first failing one gives the reason. The picture is loaded only
    // after a clean zero exit.
    auto finish = [&](Running &r) {
        QString why;
        QImage actual;
        if (r.process->error() == QProcess::FailedToStart) {
            why = QStringLiteral("cannot start %1").arg(swfplay);
        } else if (!r.process->waitForFinished(kTimeoutMs)) {
            // Killing and then waiting reaps the process before its object is destroyed.
            r.process->kill();
            r.process->waitForFinished();
            why = QStringLiteral("timeout");
        } else if (r.process->exitStatus() != QProcess::NormalExit) {
            why = QStringLiteral("crash");
        } else if (r.process->exitCode() != 0) {
            // Only the first line of the merged stdout/stderr is shown.
            why =
                QStringLiteral("exit %1: %2")
                    .arg(r.process->exitCode())
                    .arg(QString::fromUtf8(r.process->readAll()).trimmed().section(QLatin1Char('\n'), 0, 0));
        } else if (!actual.load(r.png)) {
            why = QStringLiteral("no picture written");
        }
        QImage diff;
        if (why.isEmpty()) {
            const QImage expected(r.c.expected);
            why = expected.isNull() ? QStringLiteral("cannot read %1").arg(r.c.expected)
                                    : compare(actual, expected, diff);
        }
        // Being listed only changes the wording of the line; it never changes the pass count or
        // the exit code.
        const bool listed = knownNames.contains(r.c.name);
        if (why.isEmpty()) {
            ++passed;
            out(QStringLiteral("PASS    %1%2")
                    .arg(r.c.name, listed ? QStringLiteral(" (listed as a known failure)") : QString()));
        } else {
            // " new" marks a failure that is not in the known-failures list.
            out(QStringLiteral("FAIL    %1 (%2)%3")
                    .arg(r.c.name, why, listed ? QString() : QStringLiteral(" new")));
            if (!results.isEmpty()) {
                const QString base = results + QLatin1Char('/') +
                                     QString(r.c.name).replace(QLatin1Char('/'), QStringLiteral("__"));
                if (!actual.isNull())
                    actual.save(base + QStringLiteral(".actual.png"));
                if (!diff.isNull())
                    diff.save(base + QStringLiteral(".diff.png"));
            }
        }
    };
    // Tests are always finished oldest first, so output keeps the corpus order. A slow first test
    // delays reporting of a later one that has already ended.
    while (!todo.empty() || !running.empty()) {
        while (!todo.empty() && int(running.size()) < kParallel) {
            start(std::move(todo.front()));
            todo.pop_front();
        }
        finish(running.front());
        // Erasing the entry destroys its QProcess through the unique_ptr.
        running.erase(running.begin());
    }
    out(QStringLiteral("render conformance: %1 of %2 pass (target %3)").arg(passed).arg(total).arg(target));
    // Exit 1 when fewer tests pass than --target asks for, otherwise 0.
    return passed < target ? 1 : 0;
}
