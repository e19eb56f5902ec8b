// Top-level windows: one window class per form, a fixed client area, close and modal handling.
#pragma once

#include "classlib/win32/controls.h"

#include <string>

class TButton;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

using TCloseEvent = std::function<void(TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(bool& canClose)>;

class TForm : public TWinControl {
public:
    // className names the window class; a driver finds the window by it and the caption.
    explicit TForm(const std::string& className);
    ~TForm() override;

    // Client area size; Width and Height are the outer size of the window.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
    void SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }
    void SetClientSize(int width, int height);

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }

    // The control that gets the focus when the form is shown.
    void SetActiveControl(TWinControl* control) { activeControl_ = control; }
    TWinControl* ActiveControl() const { return activeControl_; }

    // Asks OnCloseQuery and OnClose; the main form ends the program, others hide.
    void Close();
    // Shows the form and runs a message loop until ModalResult is set; returns it.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    bool Modal() const { return modal_; }

    // Runs OnCreate; the application calls it once the form is constructed.
    void DoCreate();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // The enabled button Enter or Escape presses (set through TButton::SetDefault/SetCancel).
    TButton* DefaultButton() const { return defaultButton_; }
    TButton* CancelButton() const { return cancelButton_; }

    TWinControl* FindControlById(int id) const;

protected:
    void CreateParams(TCreateParams& params) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void BoundsChanged() override;
    void VisibleChanged() override;

private:
    friend class TWinControl;
    friend class TButton;
    int NextControlId() { return nextId_++; }
    DWORD WindowStyle() const;
    DWORD WindowExStyle() const;
    void ShowProgramIcon();
    void ApplyBorder();
    void CenterOnScreen();
    void FocusFirstControl();
    bool CloseQuery();
    void CloseModal();
    bool PressButton(TButton* button);

    std::string className_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = poDesigned;
    TWinControl* activeControl_ = nullptr;
    TButton* defaultButton_ = nullptr;
    TButton* cancelButton_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool shownOnce_ = false;
    bool syncing_ = false;
    int nextId_ = 100;
};
