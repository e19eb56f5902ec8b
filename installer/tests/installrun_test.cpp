// The install run without any window: what it asks of its view.
#include "classlib/fileservices.h"
#include "classlib/win32/shell.h"
#include "installer/installrun.h"
#include "installer/silentinstall.h"

#include "testsupport/scratch.h"
#include "testsupport/testpaths.h"
#include "testsupport/win32/scripteddialogs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string StartMenuPath(const std::string& name) {
    return SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + name;
}

// A refusal that a better Start Menu name would avoid sends the focus to the name's field;
// the others do not. None shows a page or leaves a folder of the run behind.
TEST(InstallRun, RefusalsTheStartMenuNameCanFixFocusIt) {
    ScratchFolder target;
    const std::string menu = "Tarnwick run " + std::to_string(GetTickCount());
    FileServices::CreateFolder(target / "newer");
    WriteWholeFile(target / "newer\\Install.ini", "[Tarnwick]\r\nInstallationFolder=" +
                                                      (target / "newer") + "\r\nVersion=3.0\r\n");
    FileServices::CreateFolder(StartMenuPath(menu));
    WriteWholeFile(StartMenuPath(menu + " file"), "in the way");
    struct Case {
        const char* folder;
        std::string menu;
        bool focus;
    } cases[] = {
        {"newer", menu, false},        // the folder records a newer version
        {"new", "bad|name", true},     // no folder can have the name
        {"new", menu, true},           // its folder exists and the user keeps it
        {"new", menu + " file", true}, // its folder cannot be made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + (" / " + c.menu));
        TScriptedDialogs dialogs;
        ScopedDialogs scoped(dialogs);
        dialogs.Answer(mrYes); // create the installation folder
        dialogs.Answer(mrNo);  // do not update the existing shortcuts
        TAbUnZipper payload;
        std::vector<std::string> seen;
        // The pages are the payload check's, shown and left again; none stays.
        int page = 0;
        setup::TInstallRun run(
            payload,
            {[&](int p) { page = p; }, nullptr, nullptr, [&] { seen.push_back("focus"); }, nullptr},
            [&](const std::string& warning) { seen.push_back(warning); });
        run.PayloadVersion = "2.26";
        payload.SetFileName(testpaths::TestData("payload.zip"));
        EXPECT_FALSE(run.Begin(target / c.folder, c.menu));
        EXPECT_EQ(seen, c.focus ? std::vector<std::string>{"focus"} : std::vector<std::string>{});
        EXPECT_EQ(run.WizardState, uint32_t(setup::wsWelcome));
        EXPECT_EQ(page, 0);
        EXPECT_FALSE(PathExists(target / "new"));
    }
    DeleteTree(StartMenuPath(menu));
    DeleteTree(StartMenuPath(menu + " file"));
}

// A spanned payload's disk request is a question like the others: the wizard's dialogs show
// it as an OK/Cancel box, and /S answers Cancel, so a run without a window never waits on a
// disk nobody can insert.
TEST(InstallRun, DiskRequestsAreAskedThroughTheDialogs) {
    TScriptedDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    dialogs.Answer(mrOk);
    dialogs.Answer(mrCancel);
    TAbUnZipper payload;
    setup::TInstallRun run(payload, {}, nullptr);
    ASSERT_TRUE(payload.VolumePrompt);
    const std::string request = "Insert disk number 2 of the spanned disk set";
    EXPECT_TRUE(payload.VolumePrompt(request, "Insert floppy"));
    EXPECT_FALSE(payload.VolumePrompt(request, "Insert floppy"));
    ASSERT_EQ(dialogs.Calls.size(), 2u);
    EXPECT_EQ(dialogs.Calls[0].kind, TDialogCall::kMessageBox);
    EXPECT_EQ(dialogs.Calls[0].Caption, "Insert floppy");
    EXPECT_EQ(dialogs.Calls[0].Flags & MB_TYPEMASK, unsigned(MB_OKCANCEL));

    EXPECT_EQ(setup::SilentAnswer(request, mbOKCancel), mrCancel);
    EXPECT_EQ(setup::SilentAnswer(request, mbYesNo), mrNo);
}

} // namespace
