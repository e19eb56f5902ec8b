/*
 * One static TApplication, reached through Application, owns the forms and runs the message loop.
 * Run shows the main form, handles messages until terminated_ is set and then frees the forms.
 * ProcessMessages drains the queue from inside longer work and shares the same flag.
 */
#include "classlib/win32/application.h"

#include "classlib/fileservices.h"
#include "classlib/win32/dialogs.h"

#include <commctrl.h>

namespace {
TApplication instance;
}

TApplication* const Application = &instance;

TApplication::~TApplication() {
    FreeForms();
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    // The first form adopted becomes the main form; mainForm_ only points to it, while forms_ owns
    // it.
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

// Forms go in reverse order of adoption, the main form last.
void TApplication::FreeForms() {
    while (!forms_.empty()) forms_.pop_back();
    mainForm_ = nullptr;
}

void TApplication::Run() {
    if (!terminated_ && mainForm_) mainForm_->Show();
    while (!terminated_) HandleMessage();
    FreeForms();
}

bool TApplication::DispatchOne(MSG& msg) {
    // IsDialogMessageW gives forms their keyboard navigation, such as Tab. When it returns true it
    // has already dispatched the message, which must not be dispatched twice.
    HWND active = GetActiveWindow();
    if (active && dynamic_cast<TForm*>(TWinControl::FromHandle(active)) &&
        IsDialogMessageW(active, &msg))
        return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void TApplication::HandleMessage() {
    MSG msg;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
    if (got == 0 || got == -1) {
        terminated_ = true;
        return;
    }
    DispatchOne(msg);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The peek has taken WM_QUIT off the queue, so the flag must carry the end on to Run.
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            break;
        }
        DispatchOne(msg);
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

void TApplication::Reset() {
    FreeForms();
    terminated_ = false;
    MSG msg;
    // Removes a WM_QUIT left by Terminate, which would end the next Run at once.
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

std::string TApplication::ExeName() const {
    return FileServices::ProgramFileName();
}

std::string TApplication::Title() const {
    if (!title_.empty()) return title_;
    std::string name = ExeName();
    // C:\Tools\setup.exe becomes setup.
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string TApplication::ProgramFolder() const {
    if (!programFolder_.empty()) return programFolder_;
    std::string name = ExeName();
    size_t slash = name.find_last_of("\\:");
    // The separator stays, so a file name can be appended directly.
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

void TApplication::SetProgramFolder(const std::string& folder) {
    programFolder_ = folder;
    if (!programFolder_.empty() && programFolder_.back() != '\\') programFolder_ += '\\';
}

void TApplication::HandleException(const std::exception& e) {
    Dialogs().ShowException(e.what());
}
