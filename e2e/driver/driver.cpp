// Drives the real setup.exe and Uninstall.exe as a user would: finds their windows by class
// and caption, clicks their buttons, answers their message boxes, and reads back the shortcuts
// the installer made. Exit code 0 when everything went as expected.
//
//   e2e_driver install SETUP.EXE [--yes-twice] [--cancel] [--warning TEXT] [--shots FOLDER]
//                      [--folder FOLDER] [--menu NAME] [--refused TEXT] [--close]
//                      [--args SWITCHES] [--exit CODE]
//     (--close: closed on the welcome page, before Install; setup's exit code: CODE, else as
//     the table gives for the run: 8 cancelled, 2 refused, 1 with a warning, 0)
//   e2e_driver uninstall UNINSTALL.EXE [--shots FOLDER] [--enter]
//   e2e_driver uninstall-command COMMANDLINE FOLDER   (as the system's list of programs starts it)
//   e2e_driver run [--in FOLDER] [--wait-children] [--window] COMMANDLINE
//     (exit code: the program's)
//   e2e_driver start [--in FOLDER] [--window CAPTION] COMMANDLINE   (left running)
//   e2e_driver end PROGRAM                                          (every process of it)
//   e2e_driver window [--in FOLDER] [--press BUTTON] [--answer TEXT OK|Cancel|...] COMMANDLINE
//                                                   (exit code: the program's)
//
// Every wait is bounded in minutes and ends as soon as what it waits for has happened, so a
// loaded machine only makes a run slower.
//   e2e_driver links STARTMENUFOLDER INSTALLFOLDER
#include "classlib/widetext.h"
#include "classlib/win32/shelllink.h"
#include "common/shortcuttable.h"
#include "installer/controlids.h"
#include "installer/exitcodes.h"
#include "installer/questions.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Fail(const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

// Reads a window's text without sending it a message: the installer may be busy extracting.
std::string TextOf(HWND window) {
    wchar_t wide[1024] = L"";
    InternalGetWindowText(window, wide, 1024);
    char text[2048] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

struct ChildSearch {
    const char* Class;
    const char* Text;
    HWND Found;
};

BOOL CALLBACK FindChildProc(HWND child, LPARAM param) {
    auto* s = reinterpret_cast<ChildSearch*>(param);
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, s->Class) == 0 && TextOf(child) == s->Text) {
        s->Found = child;
        return FALSE;
    }
    return TRUE;
}

HWND FindChild(HWND parent, const char* className, const char* text) {
    ChildSearch search{className, text, nullptr};
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

struct BoxSearch {
    DWORD Process;
    HWND Found;
};

BOOL CALLBACK FindMessageBoxProc(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<BoxSearch*>(param);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == s->Process && lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window)) {
        s->Found = window;
        return FALSE;
    }
    return TRUE;
}

// The message box of the process, if one is shown.
HWND FindMessageBox(DWORD process) {
    BoxSearch search{process, nullptr};
    EnumWindows(FindMessageBoxProc, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::string BoxText(HWND box) {
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? TextOf(text) : std::string();
}

void Press(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    if (!button) {
        Fail("the message box has no button " + std::to_string(id));
        return;
    }
    SendMessageA(button, BM_CLICK, 0, 0);
}

// Clicks a button as its parent window sees a click.
void Click(HWND button) {
    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

struct WindowsOf {
    DWORD Process;
    RECT Union;
};

BOOL CALLBACK UniteWindowProc(HWND window, LPARAM param) {
    auto* w = reinterpret_cast<WindowsOf*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    RECT r;
    if (pid == w->Process && IsWindowVisible(window) && GetWindowRect(window, &r))
        UnionRect(&w->Union, &w->Union, &r);
    return TRUE;
}

// Lets the shell script take a screenshot of the program that owns `window`: writes
// NAME.ready holding the rectangle of its visible windows ("x y width height") and waits for
// NAME.done.
void Shot(const std::string& folder, const std::string& name, HWND window) {
    if (folder.empty()) return;
    WindowsOf windows{0, {0, 0, 0, 0}};
    GetWindowThreadProcessId(window, &windows.Process);
    EnumWindows(UniteWindowProc, reinterpret_cast<LPARAM>(&windows));
    const RECT& r = windows.Union;
    std::string ready = folder + "\\" + name + ".ready", done = folder + "\\" + name + ".done";
    if (FILE* f = std::fopen(ready.c_str(), "wb")) {
        std::fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        std::fclose(f);
    }
    for (int i = 0; i < 1200 && GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
}

// The position and upper end of a progress bar, asked of its busy owner with a time limit.
bool ProgressOf(HWND bar, int& position, int& top) {
    DWORD_PTR pos = 0, high = 0;
    if (!SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &pos) ||
        !SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 2000, &high))
        return false;
    position = int(pos);
    top = int(high);
    return true;
}

// Polls every millisecond: the installer's extraction of the sample product is over in a few.
// Bounds are in seconds and generous: they only end a run that is truly stuck.
template <class F> bool WaitFor(F condition, int seconds) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < DWORD(seconds) * 1000;) {
        if (condition()) return true;
        Sleep(1);
    }
    return condition();
}

using setup::kCancelQuestion;
using setup::kCreateFolderQuestion;
using setup::kUpdateShortcutsQuestion;

// Answers the expected boxes in order with Yes; an unexpected one fails and is closed.
// With a screenshot folder, each box is photographed as question-1, question-2, ...
void AnswerBoxes(DWORD pid, const std::vector<std::string>& expected,
                 const std::string& shots = "") {
    int shown = 0;
    for (const std::string& text : expected) {
        HWND box = nullptr;
        if (!WaitFor([&] { return (box = FindMessageBox(pid)) != nullptr; }, 300)) {
            Fail("no message box \"" + text + "\"");
            return;
        }
        WaitFor([&] { return !BoxText(box).empty(); }, 60);
        if (BoxText(box) != text) Fail("message box \"" + BoxText(box) + "\"");
        if (!shots.empty()) {
            Sleep(300);
            Shot(shots, "question-" + std::to_string(++shown), box);
        }
        Press(box, IDYES);
        WaitFor([&] { return !IsWindow(box); }, 120);
    }
}

struct TextSearch {
    std::string Text;
};

BOOL CALLBACK WarningsTextProc(HWND child, LPARAM param) {
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Edit") == 0 && (GetWindowLongA(child, GWL_STYLE) & ES_MULTILINE)) {
        char text[4096] = "";
        // GetWindowText does not ask controls of other processes.
        DWORD_PTR got = 0;
        SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &got);
        reinterpret_cast<TextSearch*>(param)->Text = text;
        return FALSE;
    }
    return TRUE;
}

// The text of the warnings column: the form's multi-line edit. The wizard is idle on its
// finished page, so asking for the text is safe.
std::string WarningsText(HWND form) {
    TextSearch search;
    EnumChildWindows(form, WarningsTextProc, reinterpret_cast<LPARAM>(&search));
    return search.Text;
}

// Photographs a page that shows work in progress: once its bar reaches the point `reached`
// asks for, holds the program's window thread while the screenshot is taken, since the page
// would otherwise be gone first. Work that ends before that point leaves no screenshot, which
// is said but is no failure.
template <class Busy, class Reached>
void ShootWork(HANDLE thread, HWND bar, Busy busy, Reached reached, const std::string& shots,
               const std::string& name) {
    int position = 0, top = 0;
    while (bar && busy()) {
        if (ProgressOf(bar, position, top) && reached(position, top)) {
            SuspendThread(thread);
            if (busy()) Shot(shots, name, bar);
            ResumeThread(thread);
            return;
        }
        Sleep(1);
    }
    std::printf("note: the work ended before the %s page could be photographed\n", name.c_str());
}

// Photographs the installer's progress page at a fixed point of its run: its last step
// announces the new search path to every top-level window and waits for each to answer. A
// hidden window of ours holds that answer while the installer is frozen and photographed, so
// the page is on the screen however fast or slow the machine is.
class ProgressPageShot {
public:
    ProgressPageShot(const std::string& shots, HANDLE thread, HWND form)
        : shots_(shots), thread_(thread), form_(form) {
        if (shots_.empty()) return;
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        listener_ = CreateThread(nullptr, 0, Listen, this, 0, nullptr);
        WaitForSingleObject(ready_, 60000);
    }
    ~ProgressPageShot() {
        if (!listener_) return;
        if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
        WaitForSingleObject(listener_, 60000);
        CloseHandle(listener_);
        CloseHandle(ready_);
    }
    bool Taken() const { return taken_; }

private:
    static DWORD WINAPI Listen(void* self) {
        auto* me = static_cast<ProgressPageShot*>(self);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "E2EProgressPageShot";
        RegisterClassA(&wc);
        // Broadcasts reach top-level windows only, hidden ones too.
        me->window_ = CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(me->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(me));
        SetEvent(me->ready_);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        return 0;
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
        auto* me = reinterpret_cast<ProgressPageShot*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == WM_SETTINGCHANGE && me && !me->taken_ && lp &&
            lstrcmpiA(reinterpret_cast<const char*>(lp), "Environment") == 0) {
            SuspendThread(me->thread_);
            Shot(me->shots_, "progress", me->form_);
            ResumeThread(me->thread_);
            me->taken_ = true;
            return 0;
        }
        if (message == WM_CLOSE) {
            DestroyWindow(window);
            return 0;
        }
        if (message == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcA(window, message, wp, lp);
    }

    std::string shots_;
    HANDLE thread_;
    HWND form_;
    HANDLE ready_ = nullptr, listener_ = nullptr;
    HWND window_ = nullptr;
    volatile bool taken_ = false;
};

// Starts a command line in a working folder.
bool StartCommand(std::string command, const std::string& folder, PROCESS_INFORMATION& pi) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring wide = ToWideText(command);
    const std::wstring wideFolder = ToWideText(folder);
    if (CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : wideFolder.c_str(), &si, &pi))
        return true;
    Fail("cannot start " + command);
    return false;
}

// Starts a program in its own folder, as its shortcut and a double click do.
bool Start(const std::string& program, PROCESS_INFORMATION& pi) {
    return StartCommand("\"" + program + "\"", program.substr(0, program.rfind('\\')), pi);
}

// Waits for a program to end with the expected exit code; one that does not end is stopped.
void WaitForEnd(const PROCESS_INFORMATION& pi, const std::string& name, int seconds,
                DWORD expected = 0) {
    if (WaitForSingleObject(pi.hProcess, DWORD(seconds) * 1000) != WAIT_OBJECT_0) {
        Fail(name + " did not end");
        TerminateProcess(pi.hProcess, 1);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (code != expected)
        Fail(name + " ended with " + std::to_string(code) + ", not " + std::to_string(expected));
}

struct InstallOptions {
    bool yesTwice = false, cancel = false, close = false;
    std::string warning, shots, folder, menu, refused, args;
    int exitCode = -1;
    DWORD ExpectedExit() const {
        if (exitCode >= 0) return DWORD(exitCode);
        if (cancel || close) return setup::seCancelled;
        if (!refused.empty()) return setup::seRefused;
        return warning.empty() ? setup::seInstalled : setup::seInstalledWithWarnings;
    }
};

struct IdSearch {
    int Id;
    HWND Found;
};

BOOL CALLBACK FindByIdProc(HWND child, LPARAM param) {
    auto* s = reinterpret_cast<IdSearch*>(param);
    if (GetDlgCtrlID(child) != s->Id) return TRUE;
    s->Found = child;
    return FALSE;
}

// Types a text into a field of a form, found by its id on whichever page holds it.
void Type(HWND form, int id, const std::string& text) {
    IdSearch search{id, nullptr};
    EnumChildWindows(form, FindByIdProc, reinterpret_cast<LPARAM>(&search));
    HWND field = search.Found;
    if (!field) return Fail("no field " + std::to_string(id));
    DWORD_PTR result = 0;
    const std::wstring wide = ToWideText(text);
    SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                        SMTO_ABORTIFHUNG, 60000, &result);
}

int Install(const std::string& setup, const InstallOptions& o) {
    const bool yesTwice = o.yesTwice, cancel = o.cancel;
    const std::string &warning = o.warning, &shots = o.shots;
    PROCESS_INFORMATION pi{};
    const std::string folder = setup.substr(0, setup.rfind('\\'));
    if (!StartCommand("\"" + setup + "\"" + (o.args.empty() ? "" : " " + o.args), folder, pi))
        return 1;
    HWND form = nullptr;
    if (!WaitFor([&] { return (form = FindWindowA("TForm1", "Tarnwick Setup")) != nullptr; },
                 300)) {
        Fail("the wizard window did not appear");
        TerminateProcess(pi.hProcess, 1);
        return 1;
    }
    HWND install = nullptr;
    WaitFor([&] { return (install = FindChild(form, "Button", "Install")) != nullptr; }, 120);
    if (!install) {
        Fail("no Install button");
        TerminateProcess(pi.hProcess, 1);
        return 1;
    }
    // The fields get their proposals while the form is made: type once it is shown.
    WaitFor([&] { return IsWindowVisible(form) != FALSE; }, 300);
    if (!o.folder.empty()) Type(form, WizardId::Edit1, o.folder);
    if (!o.menu.empty()) Type(form, WizardId::Edit2, o.menu);
    Sleep(300);
    Shot(shots, "welcome", form);
    // Closed from the welcome page, as the user would, the cancel question answered Yes.
    auto closeFromWelcome = [&] {
        PostMessageW(form, WM_CLOSE, 0, 0);
        AnswerBoxes(pi.dwProcessId, {kCancelQuestion});
        WaitForEnd(pi, "setup", 300, o.ExpectedExit());
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return failures ? 1 : 0;
    };
    if (o.close) return closeFromWelcome();
    Click(install);
    if (!o.refused.empty()) {
        // The refusal, then the wizard closed from its welcome page.
        HWND box = nullptr;
        auto nextBox = [&] {
            if (!WaitFor([&] { return (box = FindMessageBox(pi.dwProcessId)) != nullptr; }, 300))
                Fail("no refusal");
            WaitFor([&] { return !BoxText(box).empty(); }, 60);
        };
        nextBox();
        // A new folder is made only once the payload and the volume are known to hold.
        if (box && BoxText(box) == kCreateFolderQuestion) {
            Press(box, IDYES);
            WaitFor([&] { return !IsWindow(box); }, 60);
            nextBox();
        }
        if (box && BoxText(box).rfind(o.refused, 0) != 0)
            Fail("message box \"" + BoxText(box) + "\"");
        if (box) Press(box, IDOK);
        if (TextOf(install) != "Install") Fail("the wizard left its welcome page");
        return closeFromWelcome();
    }
    // The sample product is extracted in a few milliseconds, faster than Wine puts a busy
    // program's painting on the screen: the page is photographed at the end of the run.
    ProgressPageShot progressShot(cancel ? "" : shots, pi.hThread, form);
    if (yesTwice)
        AnswerBoxes(pi.dwProcessId, {kUpdateShortcutsQuestion, kUpdateShortcutsQuestion}, shots);
    else
        AnswerBoxes(pi.dwProcessId, {kCreateFolderQuestion}, shots);

    if (cancel) {
        // The click waits in the queue for the next progress report.
        if (!WaitFor([&] { return TextOf(install) == "Cancel"; }, 300)) Fail("no progress page");
        Shot(shots, "progress", form);
        Click(install);
        AnswerBoxes(pi.dwProcessId, {kCancelQuestion});
    } else {
        WaitFor([&] { return TextOf(install) != "Install"; }, 300);
        if (!WaitFor([&] { return TextOf(install) == "Close"; }, 600)) Fail("no finished page");
        if (!shots.empty() && !progressShot.Taken()) Fail("no photograph of the progress page");
        Sleep(300);
        Shot(shots, "finished", form);
        HWND box = FindMessageBox(pi.dwProcessId);
        if (box) Fail("unexpected message box \"" + BoxText(box) + "\"");
        std::string warnings = WarningsText(form);
        if (warning.empty() ? !warnings.empty() : warnings.find(warning) == std::string::npos)
            Fail("warnings column: \"" + warnings + "\"");
        Click(install);
    }
    WaitForEnd(pi, "setup", 300, o.ExpectedExit());
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return failures ? 1 : 0;
}

// Programs Wine starts on its own behalf: the desktop, and the menu entries it makes for
// every shortcut saved.
bool WineHelper(const std::string& name) {
    for (const char* helper : {"explorer.exe", "winemenubuilder.exe", "conhost.exe"})
        if (lstrcmpiA(name.c_str(), helper) == 0) return true;
    return false;
}

// Waits for the programs a process started (the removal script's command interpreter).
void WaitForChildren(DWORD parent, int seconds) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return Fail("cannot list the processes");
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != parent || WineHelper(entry.szExeFile)) continue;
        HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (!child) continue;
        if (WaitForSingleObject(child, seconds * 1000) != WAIT_OBJECT_0)
            Fail("a program started by the uninstaller did not end");
        CloseHandle(child);
    }
    CloseHandle(snapshot);
}

// Starts Uninstall.exe in its own folder, as its shortcut does (or by a command line in another
// folder), answers YES, and waits for it and for its removal script to end.
int Uninstall(const std::string& program, const std::string& shots, bool enter,
              const std::string& command = "", const std::string& folder = "") {
    PROCESS_INFORMATION pi{};
    if (!(command.empty() ? Start(program, pi) : StartCommand(command, folder, pi))) return 1;
    HWND form = nullptr, yes = nullptr;
    if (!WaitFor([&] { return (form = FindWindowA("TForm1", "Uninstall")) != nullptr; }, 300) ||
        !WaitFor([&] { return (yes = FindChild(form, "Button", "YES")) != nullptr; }, 120)) {
        HWND box = FindMessageBox(pi.dwProcessId);
        Fail(box ? "message box \"" + BoxText(box) + "\""
                 : "the uninstaller's window did not appear");
        TerminateProcess(pi.hProcess, 1);
        return 1;
    }
    Sleep(300);
    Shot(shots, "confirm", form);
    Click(yes);
    const auto running = [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; };
    // The run has begun once its page is up; until then the click may still be queued.
    WaitFor([&] { return !running() || !IsWindowVisible(yes); }, 300);
    if (enter && running()) {
        // Enter as the dialog manager passes it on, and as a key to the focused window.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        HWND focus = GetGUIThreadInfo(pi.dwThreadId, &gui) && gui.hwndFocus ? gui.hwndFocus : form;
        PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageA(focus, WM_KEYUP, VK_RETURN, 0);
        PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    if (!shots.empty())
        ShootWork(
            pi.hThread, FindChild(form, PROGRESS_CLASSA, ""),
            [&] { return running() && !IsWindowVisible(yes); },
            [](int position, int top) { return top > 0 && position < top; }, shots, "progress");
    WaitForEnd(pi, "the uninstaller", 600);
    WaitForChildren(pi.dwProcessId, 300);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return failures ? 1 : 0;
}

// The names of the programs a process started that are still running.
std::vector<std::string> ChildrenOf(DWORD parent) {
    std::vector<std::string> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent) names.push_back(entry.szExeFile);
    CloseHandle(snapshot);
    return names;
}

BOOL CALLBACK VisibleWindowProc(HWND window, LPARAM param) {
    auto* w = reinterpret_cast<WindowsOf*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != w->Process || !IsWindowVisible(window)) return TRUE;
    w->Union.left = 1;
    return FALSE;
}

bool ShowsWindow(DWORD process) {
    WindowsOf windows{process, {0, 0, 0, 0}};
    EnumWindows(VisibleWindowProc, reinterpret_cast<LPARAM>(&windows));
    return windows.Union.left != 0;
}

// Runs a command line that must show no window (or, with --window, must show one and end by
// itself, no click given), as a script would, and hands back its exit code. The programs it
// starts must end too (--wait-children) or must not exist at all.
int Run(const std::string& command, const std::string& folder, bool waitChildren, bool window) {
    PROCESS_INFORMATION pi{};
    if (!StartCommand(command, folder, pi)) return 100;
    bool shown = false;
    for (DWORD start = GetTickCount(); WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT;) {
        if (!shown && ShowsWindow(pi.dwProcessId)) {
            shown = true;
            if (!window) Fail("the program showed a window");
        }
        if (GetTickCount() - start > 300000) {
            Fail("the program did not end");
            TerminateProcess(pi.hProcess, 100);
        }
    }
    if (window && !shown) Fail("the program showed no window");
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (waitChildren)
        WaitForChildren(pi.dwProcessId, 120);
    else
        for (const std::string& child : ChildrenOf(pi.dwProcessId))
            if (!WineHelper(child)) Fail("the program started " + child);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::printf("exit code %lu\n", static_cast<unsigned long>(code));
    return failures ? 100 : int(code);
}

bool SameText(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

int Links(const std::string& menu, const std::string& folder) {
    ComInitializer com;
    for (const tarnwick::ShortcutRow& row : tarnwick::ShortcutTable) {
        std::string link = menu + row.Subfolder + "\\" + row.LinkFile;
        std::string target = folder + row.Target;
        std::string workdir = target.substr(0, target.rfind('\\') + 1);
        try {
            TShellLinkInfo info = ReadShellLink(link);
            std::string wd = info.WorkingDirectory;
            if (!wd.empty() && wd.back() != '\\') wd += '\\';
            if (!SameText(info.Target, target)) Fail(link + ": target " + info.Target);
            if (info.Arguments != row.Arguments) Fail(link + ": arguments " + info.Arguments);
            if (!SameText(wd, workdir)) Fail(link + ": working folder " + info.WorkingDirectory);
        } catch (const std::exception& e) {
            Fail(link + ": " + e.what());
        }
    }
    std::printf("%zu shortcuts checked\n", tarnwick::ShortcutCount);
    return failures ? 1 : 0;
}

// A string value as UTF-8 on stdout, "TYPE VALUE": reg.exe prints it through the console's
// code page, where letters outside it become '?'.
int Value(const std::string& key, const std::string& name) {
    const size_t slash = key.find('\\');
    const std::string root = key.substr(0, slash);
    HKEY top = root == "HKLM" ? HKEY_LOCAL_MACHINE : root == "HKCU" ? HKEY_CURRENT_USER : nullptr;
    HKEY handle;
    if (!top || slash == std::string::npos ||
        RegOpenKeyExW(top, ToWideText(key.substr(slash + 1)).c_str(), 0, KEY_READ, &handle))
        return 1;
    DWORD type = 0, size = 0;
    const std::wstring wideName = ToWideText(name);
    LONG result = RegQueryValueExW(handle, wideName.c_str(), nullptr, &type, nullptr, &size);
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (result == ERROR_SUCCESS)
        result = RegQueryValueExW(handle, wideName.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(&text[0]), &size);
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return 1;
    const std::string line = std::string(type == REG_SZ ? "REG_SZ " : "REG_EXPAND_SZ ") +
                             FromWideText(text.c_str()) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    return 0;
}

// The visible top-level windows of a process.
struct ProcessWindows {
    DWORD Process;
    std::vector<HWND> Found;
};

BOOL CALLBACK ProcessWindowsProc(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<ProcessWindows*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == s->Process && IsWindowVisible(window)) s->Found.push_back(window);
    return TRUE;
}

std::vector<HWND> WindowsOfProcess(DWORD process) {
    ProcessWindows search{process, {}};
    EnumWindows(ProcessWindowsProc, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

bool Ended(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Starts a program that stays, such as a wizard holding the run lock or a program of the
// installation in use, and returns once its window with that caption is up (at once without
// a caption). The program keeps running.
int StartAndLeave(const std::string& command, const std::string& folder,
                  const std::string& caption) {
    PROCESS_INFORMATION pi{};
    if (!StartCommand(command, folder, pi)) return 1;
    const auto up = [&] {
        for (HWND window : WindowsOfProcess(pi.dwProcessId))
            if (TextOf(window) == caption) return true;
        return false;
    };
    if (!caption.empty() && !WaitFor([&] { return up() || Ended(pi.hProcess); }, 300))
        Fail("no window \"" + caption + "\"");
    if (Ended(pi.hProcess)) Fail(command + " ended at once");
    std::printf("started process %lu\n", static_cast<unsigned long>(pi.dwProcessId));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return failures ? 1 : 0;
}

// Ends every process whose program file is `program`, and waits until each has ended.
int EndProgram(const std::string& program) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 1;
    int ended = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        HANDLE process =
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                        entry.th32ProcessID);
        if (!process) continue;
        wchar_t path[MAX_PATH * 2];
        DWORD size = MAX_PATH * 2;
        if (QueryFullProcessImageNameW(process, 0, path, &size) &&
            lstrcmpiW(path, ToWideText(program).c_str()) == 0) {
            TerminateProcess(process, 1);
            if (WaitForSingleObject(process, 120000) != WAIT_OBJECT_0)
                Fail(program + " did not end");
            ++ended;
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    if (ended == 0) Fail(program + " was not running");
    std::printf("%d ended\n", ended);
    return failures ? 1 : 0;
}

int ButtonId(const std::string& name) {
    const std::pair<const char*, int> ids[] = {
        {"OK", IDOK}, {"Cancel", IDCANCEL}, {"Retry", IDRETRY}, {"Yes", IDYES}, {"No", IDNO}};
    for (const auto& [text, id] : ids)
        if (name == text) return id;
    return 0;
}

// Runs a program with its window as a user would: presses a button of its window, answers
// the message box that begins with a text, and hands back the program's exit code.
int RunWindow(const std::string& command, const std::string& folder, const std::string& press,
              const std::string& boxText, const std::string& boxButton) {
    PROCESS_INFORMATION pi{};
    if (!StartCommand(command, folder, pi)) return 100;
    if (!press.empty()) {
        HWND button = nullptr;
        const auto found = [&] {
            for (HWND window : WindowsOfProcess(pi.dwProcessId))
                if ((button = FindChild(window, "Button", press.c_str())) != nullptr) return true;
            return false;
        };
        if (WaitFor([&] { return found() || Ended(pi.hProcess); }, 300) && button)
            Click(button);
        else
            Fail("no button \"" + press + "\"");
    }
    if (!boxText.empty()) {
        HWND box = nullptr;
        if (!WaitFor([&] { return (box = FindMessageBox(pi.dwProcessId)) || Ended(pi.hProcess); },
                     300) ||
            !box) {
            Fail("no message box \"" + boxText + "\"");
        } else {
            WaitFor([&] { return !BoxText(box).empty(); }, 60);
            const std::string text = BoxText(box);
            std::printf("message box: %s\n", text.c_str());
            if (text.compare(0, boxText.size(), boxText) != 0) Fail("message box \"" + text + "\"");
            Press(box, ButtonId(boxButton));
        }
    }
    if (WaitForSingleObject(pi.hProcess, 300000) != WAIT_OBJECT_0) {
        Fail("the program did not end");
        TerminateProcess(pi.hProcess, 100);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::printf("exit code %lu\n", static_cast<unsigned long>(code));
    return failures ? 100 : int(code);
}

} // namespace

int main() {
    // The arguments as UTF-8: argv would hold them in the ANSI code page.
    std::vector<std::string> args;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) args.push_back(FromWideText(argv[i]));
    LocalFree(argv);
    if (args.size() >= 2 && args[0] == "install") {
        InstallOptions o;
        for (size_t i = 2; i < args.size(); ++i) {
            const bool more = i + 1 < args.size();
            if (args[i] == "--yes-twice") o.yesTwice = true;
            if (args[i] == "--cancel") o.cancel = true;
            if (args[i] == "--shots" && more) o.shots = args[++i];
            if (args[i] == "--warning" && more) o.warning = args[++i];
            if (args[i] == "--folder" && more) o.folder = args[++i];
            if (args[i] == "--menu" && more) o.menu = args[++i];
            if (args[i] == "--refused" && more) o.refused = args[++i];
            if (args[i] == "--exit" && more) o.exitCode = std::stoi(args[++i]);
            if (args[i] == "--args" && more) o.args = args[++i];
            if (args[i] == "--close") o.close = true;
        }
        return Install(args[1], o);
    }
    if (args.size() >= 2 && args[0] == "uninstall") {
        std::string shots;
        bool enter = false;
        for (size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--shots" && i + 1 < args.size()) shots = args[++i];
            if (args[i] == "--enter") enter = true;
        }
        return Uninstall(args[1], shots, enter);
    }
    if (args.size() == 3 && args[0] == "uninstall-command")
        return Uninstall("", "", false, args[1], args[2]);
    if (args.size() >= 2 && args[0] == "run") {
        std::string folder;
        bool waitChildren = false, window = false;
        size_t i = 1;
        for (; i + 1 < args.size(); ++i) {
            if (args[i] == "--in")
                folder = args[++i];
            else if (args[i] == "--wait-children")
                waitChildren = true;
            else if (args[i] == "--window")
                window = true;
            else
                break;
        }
        if (i + 1 == args.size()) return Run(args[i], folder, waitChildren, window);
    }
    if (args.size() >= 2 && (args[0] == "start" || args[0] == "window")) {
        std::string folder, caption, press, boxText, boxButton;
        size_t i = 1;
        for (; i + 1 < args.size(); ++i) {
            if (args[i] == "--in")
                folder = args[++i];
            else if (args[i] == "--window" && args[0] == "start")
                caption = args[++i];
            else if (args[i] == "--press" && args[0] == "window")
                press = args[++i];
            else if (args[i] == "--answer" && args[0] == "window" && i + 2 < args.size()) {
                boxText = args[++i];
                boxButton = args[++i];
            } else
                break;
        }
        if (i + 1 == args.size())
            return args[0] == "start" ? StartAndLeave(args[i], folder, caption)
                                      : RunWindow(args[i], folder, press, boxText, boxButton);
    }
    if (args.size() == 2 && args[0] == "end") return EndProgram(args[1]);
    if (args.size() == 3 && args[0] == "links") return Links(args[1], args[2]);
    if (args.size() == 3 && args[0] == "value") return Value(args[1], args[2]);
    std::fprintf(
        stderr, "usage: e2e_driver install SETUP.EXE [--yes-twice] [--cancel] "
                "[--warning TEXT] [--shots FOLDER] | uninstall UNINSTALL.EXE "
                "[--shots FOLDER] | uninstall-command COMMANDLINE FOLDER | run [--in FOLDER] "
                "[--wait-children] [--window] COMMANDLINE | start [--in FOLDER] [--window CAPTION] "
                "COMMANDLINE | end PROGRAM | window [--in FOLDER] [--press BUTTON] "
                "[--answer TEXT OK|Cancel|Retry|Yes|No] COMMANDLINE | links STARTMENU FOLDER | "
                "value KEY NAME\n");
    return 2;
}
