/*
 * Runs real copies of a program from scratch folders and checks which of them are listed, then
 * puts scripted answers in place of the message box to follow the question through Cancel and
 * Retry. Starting and ending a process may show in the list with a delay, so the tests poll for
 * the expected state before they check what depends on it.
 */
#include "common/win32/runningprograms.h"

#include "common/texts.h"

#include "testsupport/scratch.h"
#include "testsupport/win32/runningcopy.h"
#include "testsupport/win32/scripteddialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using tarnwick::ProgramsRunningFrom;
using tarnwick::TRunningProgram;

namespace {

// Sorted, because the order of the system's process list is not fixed; callers sort their expected
// ids the same way.
std::vector<DWORD> IdsRunningFrom(const std::string& folder) {
    std::vector<DWORD> ids;
    for (const TRunningProgram& p : ProgramsRunningFrom(folder)) ids.push_back(p.ProcessId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A started process shows up in the list at once on Windows; a loaded machine may lag.
bool WaitUntil(const std::function<bool()>& done) {
    // Up to 1200 tries 100 ms apart, two minutes of sleep in all; the last look after the loop
    // still counts a change that came during the final pause.
    for (int waited = 0; waited < 120000; waited += 100) {
        if (done()) return true;
        Sleep(100);
    }
    return done();
}

// CreateDirectoryW makes only the last part of a path, so a parent has to be made by an earlier
// call, as "Tarnwick 2.26" is before its Bin.
std::string Folder(const ScratchFolder& root, const std::string& relative) {
    const std::string path = root / relative;
    CreateDirectoryW(ToWideText(path).c_str(), nullptr);
    return path;
}

} // namespace

TEST(RunningPrograms, ThoseOfTheFolderAndItsSubfoldersOnly) {
    ScratchFolder root;
    const std::string folder = Folder(root, "Tarnwick 2.26");
    const std::string bin = Folder(root, "Tarnwick 2.26\\Bin");
    // This name begins with the whole name of the real folder, so a bare comparison of beginnings
    // would list its program too.
    const std::string lookAlike = Folder(root, "Tarnwick 2.26 Copy");
    RunningCopy atTop(folder, "tarnsh.exe"), inBin(bin, "tarnwin.exe"),
        beside(lookAlike, "tarnsh.exe");
    ASSERT_TRUE(atTop.Started() && inBin.Started() && beside.Started());

    std::vector<DWORD> expected = {atTop.Id, inBin.Id};
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(WaitUntil([&] { return IdsRunningFrom(folder) == expected; }))
        << IdsRunningFrom(folder).size();
    // The folder spelled another way is the same folder.
    std::string other = folder + "\\Bin\\..\\";
    // With the next step, "...\Tarnwick 2.26\Bin\..\" turns into ".../TARNWICK 2.26/BIN/../":
    // slashes, case, dots and the closing separator all differ from the first spelling.
    std::replace(other.begin(), other.end(), '\\', '/');
    std::transform(other.begin(), other.end(), other.begin(), ::toupper);
    EXPECT_EQ(IdsRunningFrom(other), expected);
    for (const TRunningProgram& p : ProgramsRunningFrom(bin))
        EXPECT_TRUE(SameText(p.Path, inBin.Path));

    inBin.End();
    EXPECT_TRUE(WaitUntil([&] { return IdsRunningFrom(folder) == std::vector<DWORD>{atTop.Id}; }));
}

// The folder is the one this test program itself runs from, so its path alone would put it on the
// list; only the comparison of process ids keeps it out.
TEST(RunningPrograms, TheCallingProcessIsNeverListed) {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string folder = FromWideText(self, n);
    folder.erase(folder.find_last_of('\\'));
    for (const TRunningProgram& p : ProgramsRunningFrom(folder))
        EXPECT_NE(p.ProcessId, GetCurrentProcessId());
}

// The ids are made up, since the message is built from the paths alone. Processes 10 and 11 share
// a path and give one line, and the lines keep the order of first appearance.
TEST(RunningPrograms, TheQuestionNamesEachProgramOnce) {
    const std::vector<TRunningProgram> programs = {
        {10, "C:\\T\\tarnsh.exe"}, {11, "C:\\T\\tarnsh.exe"}, {12, "C:\\T\\Bin\\tarnwin.exe"}};
    EXPECT_EQ(tarnwick::InUseMessage(programs),
              std::string(tarnwick::MsgInUse) + "\nC:\\T\\tarnsh.exe\nC:\\T\\Bin\\tarnwin.exe");
}

TEST(RunningPrograms, RetryWaitsForThemAndCancelGivesUp) {
    ScratchFolder root;
    const std::string folder = Folder(root, "Tarnwick");
    TScriptedDialogs dialogs;
    ScopedDialogs scope(dialogs);
    // Nothing runs from the folder yet, so the answer is true at once and no dialog is shown.
    EXPECT_TRUE(tarnwick::ProgramsClosed(folder));
    EXPECT_TRUE(dialogs.Calls.empty());

    RunningCopy running(folder, "tarnwin.exe");
    ASSERT_TRUE(running.Started());
    // Without this wait the list could still be empty, and ProgramsClosed would return true
    // without asking, leaving the scripted Cancel unused.
    ASSERT_TRUE(WaitUntil([&] { return !ProgramsRunningFrom(folder).empty(); }));
    dialogs.Answer(mrCancel);
    EXPECT_FALSE(tarnwick::ProgramsClosed(folder));
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Buttons, mbRetryCancel);
    EXPECT_NE(dialogs.Calls[0].Text.find(running.Path), std::string::npos) << dialogs.Calls[0].Text;

    // Retry while it still runs asks again; once it has ended, Retry goes on.
    dialogs.Calls.clear();
    dialogs.Answer(mrRetry);
    dialogs.Answer(mrRetry);
    // The calls were cleared above, so size 2 means the second question of this round. The first
    // Retry finds the program still running and leads to that question; the program is ended while
    // it is asked, and the second Retry then finds an empty list.
    dialogs.OnAsk = [&](const TDialogCall&) {
        if (dialogs.Calls.size() == 2) running.End();
    };
    EXPECT_TRUE(tarnwick::ProgramsClosed(folder));
    EXPECT_EQ(dialogs.Calls.size(), 2u);
}
