#include "installer/shortcuts.h"

#include "classlib/fileservices.h"
#include "classlib/win32/dialogs.h"
#include "classlib/win32/shelllink.h"
#include "common/shortcuttable.h"
#include "installer/questions.h"

#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

namespace setup {

TStartMenuFolder CreateStartMenuFolder(const std::string& path, const WarningSink& warn) {
    try {
        if (FileServices::DirectoryExists(path))
            return MessageDlg(kUpdateShortcutsQuestion, mtInformation, mbYesNo) == mrYes
                       ? TStartMenuFolder::smReused
                       : TStartMenuFolder::smRefused;
        if (FileServices::CreateFolder(path) != 0) {
            ShowMessage("Invalid Start Menu Folder Name or Access Denied!");
            return TStartMenuFolder::smRefused;
        }
        return TStartMenuFolder::smCreated;
    } catch (const std::exception&) {
        warn("Could not  Start Menu folder, ");
        return TStartMenuFolder::smFailed;
    }
}

namespace {

// Makes one link; false when the link object could not be made.
bool CreateShortcut(const std::string& startMenuPath, const std::string& folder,
                    const tarnwick::ShortcutRow& row) noexcept {
    try {
        const std::string target = folder + row.Target;
        TShellLink link;
        link.SetPath(target);
        link.SetArguments(row.Arguments);
        link.SetWorkingDirectory(target.substr(0, target.rfind('\\') + 1));
        // A save the shell refuses (a missing folder) only leaves the link unmade.
        link.Save(startMenuPath + row.Subfolder + "\\" + row.LinkFile, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void CreateShortcuts(const std::string& startMenuPath, const std::string& folder,
                     const WarningSink& warn, int threads) {
    constexpr int rows = static_cast<int>(std::size(tarnwick::ShortcutTable));
    // The links are independent, and each save waits on the shell's handling of the new link
    // (under Wine, a process of its own): several threads overlap the waits.
    std::vector<char> made(rows, 0);
    std::atomic<int> next{0};
    auto work = [&]() noexcept {
        // One apartment a thread for all its links: one per link set up and tore down the
        // shell's objects each time.
        ComInitializer com;
        for (int i; (i = next.fetch_add(1)) < rows;)
            made[i] = CreateShortcut(startMenuPath, folder, tarnwick::ShortcutTable[i]);
    };
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < threads && t < rows; ++t) helpers.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer threads only take longer.
    }
    work();
    for (std::thread& t : helpers) t.join();
    for (int i = 0; i < rows; ++i)
        if (!made[i]) warn("Could not Create Link " + folder + tarnwick::ShortcutTable[i].Target);
}

} // namespace setup
