// The application object: creates the forms, runs the message loop, reports failures.
#pragma once

#include "classlib/win32/forms.h"

#include <memory>
#include <string>
#include <vector>

class TApplication {
public:
    TApplication() = default;
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Loads the common controls.
    void Initialize();

    // Makes a form, owned by the application; the first one made is the main form. A failure
    // of its OnCreate handler goes to the error box and the form lives on.
    template <class F, class... Args> F* CreateForm(Args&&... args) {
        auto form = std::make_unique<F>(std::forward<Args>(args)...);
        F* raw = form.get();
        Adopt(std::move(form));
        CallGuarded([raw] { raw->DoCreate(); });
        return raw;
    }
    template <class F> void CreateForm(F*& reference) {
        auto form = std::make_unique<F>();
        reference = form.get();
        F* raw = reference;
        Adopt(std::move(form));
        CallGuarded([raw] { raw->DoCreate(); });
    }

    // Shows the main form and dispatches messages until the program is ended; then frees
    // the forms. Returns at once when the program was ended before.
    void Run();
    // Dispatches every pending message; a quit request ends the program.
    void ProcessMessages();
    // Waits for one message and dispatches it.
    void HandleMessage();
    void Terminate();
    bool Terminated() const { return terminated_; }

    TForm* MainForm() const { return mainForm_; }
    void ForgetMainForm() { mainForm_ = nullptr; }
    // Frees every form and clears the end request, so a test can start over.
    void Reset();

    std::string Title() const;
    void SetTitle(const std::string& title) { title_ = title; }
    // The program's full file name.
    std::string ExeName() const;
    // The program's own folder with a trailing '\': the module's folder unless set.
    std::string ProgramFolder() const;
    void SetProgramFolder(const std::string& folder);

    // The standard error box for a failure that escaped an event handler.
    void HandleException(const std::exception& e);

private:
    void Adopt(std::unique_ptr<TForm> form);
    void FreeForms();
    bool DispatchOne(MSG& msg);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::string title_;
    std::string programFolder_;
};

extern TApplication* const Application;
