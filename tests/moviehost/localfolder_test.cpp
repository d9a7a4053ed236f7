// The files swfplay --allow-local lets a movie load: below the movie's folder only, never through
// a symlink, never more than the size cap. The reader's control loads nothing at all.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"

#include "moviehost/localfolder.h"
#include "moviehost/tshockwaveflash.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "swf/display/player.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using moviehost::LocalFolder;
using Code = swf::format::ActionCode;

namespace {

// Writes the text as the whole file, in binary mode; the stream is a temporary, so the file is
// closed and flushed by the end of the statement, and empty text leaves an empty file.
void writeFile(const QString &path, const std::string &content) {
    std::ofstream(path.toStdString(), std::ios::binary) << content;
}

} // namespace

// The tree holds a movie folder with a subfolder, files above it, a file link and a folder link
// that both point out of it, and a file one byte over the cap; each URL below is either read or
// refused.
TEST(LocalFolder, OnlyFilesBelowTheFolderWithoutSymlinks) {
    QTemporaryDir tmp;
    const QString movies = tmp.path() + "/movies";
    QDir().mkpath(movies + "/sub");
    QDir().mkpath(tmp.path() + "/elsewhere");
    writeFile(movies + "/vars.txt", "a=1");
    writeFile(movies + "/sub/deep.txt", "deep");
    writeFile(tmp.path() + "/outside.txt", "secret");
    writeFile(tmp.path() + "/elsewhere/x.txt", "x");
    // link.txt sits inside the folder but points at outside.txt above it, and the case list
    // expects it refused all the same.
    std::filesystem::create_symlink((tmp.path() + "/outside.txt").toStdString(),
                                    (movies + "/link.txt").toStdString());
    // A folder link: linkdir/x.txt names elsewhere/x.txt, which is also expected to be refused.
    std::filesystem::create_directory_symlink((tmp.path() + "/elsewhere").toStdString(),
                                              (movies + "/linkdir").toStdString());
    writeFile(movies + "/big.bin", "");
    // resize_file pads the empty file with zero bytes up to kMaxBytes + 1, so only the size cap
    // can refuse it.
    std::filesystem::resize_file((movies + "/big.bin").toStdString(), LocalFolder::kMaxBytes + 1);
    // Per the expectations, a query is dropped ("vars.txt?x=1" reads vars.txt) and doubled slashes
    // are accepted, but any ".." is refused, even "sub/../vars.txt", which would land back inside.
    // Absolute paths, schemes, drive letters and backslashes are refused too.
    const struct {
        const char *url;
        const char *content; // nullptr: refused
    } cases[] = {
        {"vars.txt", "a=1"},
        {"./vars.txt", "a=1"},
        {"sub/deep.txt", "deep"},
        {"sub//deep.txt", "deep"},
        {"vars.txt?x=1", "a=1"},
        {"../outside.txt", nullptr},
        {"sub/../../outside.txt", nullptr},
        {"sub/../vars.txt", nullptr},
        {"link.txt", nullptr},
        {"linkdir/x.txt", nullptr},
        {"big.bin", nullptr},
        {"sub", nullptr},
        {"missing.txt", nullptr},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"file:///etc/passwd", nullptr},
        {"http://example.com/vars.txt", nullptr},
        {"C:\\vars.txt", nullptr},
        {"sub\\deep.txt", nullptr},
    };
    // The folder is the movie's directory; movie.swf itself is never written.
    const LocalFolder folder = LocalFolder::ofMovie((movies + "/movie.swf").toStdString());
    for (const auto &c : cases) {
        // An empty result is a refusal of any kind, a missing file or a folder ("sub") included.
        const auto bytes = folder.read(c.url);
        if (!c.content) {
            EXPECT_FALSE(bytes) << c.url;
            continue;
        }
        // ASSERT stops the case before an empty result is dereferenced.
        ASSERT_TRUE(bytes) << c.url;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.content) << c.url;
    }
}

// Three kinds of load are tried from the reader's control: two raw actions that each take a URL
// and a target, and LoadVars.load. None of them may touch files placed beside the movie.
TEST(LocalFolder, TheReadersControlLoadsNothing) {
    QTemporaryDir tmp;
    platform::SetDriveBaseForTests(tmp.path() + "/private");
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxScope scope{boxes};
    {
        fixtures::MovieBuilder m(6);
        fixtures::SpriteBuilder empty;
        empty.showFrame();
        m.place(1, m.sprite(empty), {}, std::string("d"));
        fixtures::Avm1Assembler a;
        // A URL and a target are pushed, then a raw action: vars.txt into _root here, child.swf
        // into clip d on the next line.
        a.push("vars.txt").push("_root").raw({0x9A, 0x01, 0x00, 0xC0});
        a.push("child.swf").push("d").raw({0x9A, 0x01, 0x00, 0x40});
        // lv = new LoadVars(), called with no arguments.
        a.push("lv").push(0.0).push("LoadVars").op(Code::NewObject).op(Code::SetVariable);
        a.push("vars.txt").push(1.0).push("lv").op(Code::GetVariable).push("load").op(Code::CallMethod);
        // StackSwap puts the name below the call's result, so SetVariable stores loadAnswer = the
        // result of lv.load("vars.txt").
        a.push("loadAnswer").op(Code::StackSwap).op(Code::SetVariable);
        m.doAction(a.bytes()).showFrame();
        // A second root frame, which also makes child.swf (the same bytes) two frames long.
        m.showFrame();
        const auto bytes = m.bytes(true);
        // The control lives in this block so that it is destroyed before the drive base is reset.
        TShockwaveFlash control;
        // The files sit beside the movie, where an allowed movie would find them.
        platform::WriteWholeFile("c:\\vars.txt", QByteArray("a=1"));
        platform::WriteWholeFile("c:\\child.swf", QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                                             qsizetype(bytes.size())));
        platform::WriteWholeFile("c:\\qevition0.tmp", QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                                                 qsizetype(bytes.size())));
        control.SetMovie("c:\\qevition0.tmp");
        // Four advances give any load that had started the time to finish.
        for (int i = 0; i < 4; ++i)
            control.engine().advance();
        EXPECT_EQ(control.GetVariable("a"), "");
        EXPECT_EQ(control.GetVariable("loadAnswer"), "false");
        // d still answers 1 for property 5, as its one-frame sprite does; the two-frame child.swf
        // loaded into it would change that.
        EXPECT_EQ(control.TGetProperty("d", 5), "1");
        EXPECT_TRUE(boxes.boxes.empty());
    }
    platform::SetDriveBaseForTests({});
}

// A bare player reads through LocalFolder; every refused URL must end its LoadVars load with
// onLoad(false), exactly as a missing file does.
TEST(LocalFolder, AMoviesLoadsOutsideTheRuleFailAsMissingFilesDo) {
    QTemporaryDir tmp;
    const QString movies = tmp.path() + "/movies";
    QDir().mkpath(movies);
    writeFile(movies + "/vars.txt", "a=1");
    writeFile(tmp.path() + "/outside.txt", "a=2");
    std::filesystem::create_symlink((tmp.path() + "/outside.txt").toStdString(),
                                    (movies + "/link.txt").toStdString());
    writeFile(movies + "/big.txt", "");
    std::filesystem::resize_file((movies + "/big.txt").toStdString(), LocalFolder::kMaxBytes + 1);
    fixtures::MovieBuilder m(6);
    fixtures::Avm1Assembler a;
    // Each LoadVars traces its file and how its load ended.
    int n = 0;
    // One allowed file, then a parent path, a link, an oversized file and an absolute path.
    for (const char *url : {"vars.txt", "../outside.txt", "link.txt", "big.txt", "/etc/hostname"}) {
        const std::string name = "lv" + std::to_string(++n);
        a.push(name).push(0.0).push("LoadVars").op(Code::NewObject).op(Code::SetVariable);
        // lv.onLoad = function (ok) { trace(url + " " + ok) }; Add2 joins the string and the flag.
        a.push(name).op(Code::GetVariable).push("onLoad");
        a.beginFunction("", {"ok"}).push(std::string(url) + " ").push("ok").op(Code::GetVariable);
        a.op(Code::Add2).op(Code::Trace).endFunction().op(Code::SetMember);
        // lv.load(url) with one argument; Pop drops its immediate result, so only onLoad reports.
        a.push(url)
            .push(1.0)
            .push(name)
            .op(Code::GetVariable)
            .push("load")
            .op(Code::CallMethod)
            .op(Code::Pop);
    }
    // Stop keeps the frame from looping and running its loads a second time.
    a.op(Code::Stop);
    m.doAction(a.bytes()).showFrame();
    swf::display::Player player;
    const LocalFolder folder = LocalFolder::ofMovie((movies + "/movie.swf").toStdString());
    player.setFetch([&folder](std::string_view url) { return folder.read(url); });
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    std::string error;
    ASSERT_TRUE(player.load(m.bytes(), error)) << error;
    // Nothing traces before the first advance, because the frame's script has not yet run.
    EXPECT_TRUE(traces.empty());
    // The single advance runs the script; the expected traces show every load ending within it, in
    // the order the loads were started.
    player.advance();
    EXPECT_EQ(traces, (std::vector<std::string>{"vars.txt true", "../outside.txt false", "link.txt false",
                                                "big.txt false", "/etc/hostname false"}));
}
