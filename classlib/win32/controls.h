// Control base classes: windowless (painted by their parent) and windowed (a Win32 window).
#pragma once

#include "classlib/win32/graphics.h"

#include <functional>
#include <string>
#include <vector>

class TWinControl;
class TForm;

using TNotifyEvent = std::function<void()>;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// What every control has: place, size, visibility, font, colour and a free tag.
class TControl {
public:
    explicit TControl(TWinControl* parent);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TWinControl* Parent() const { return parent_; }
    // The form this control sits on (itself for a form).
    TForm* ParentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // The font; a control follows its parent's font until it is given one of its own.
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    void SetFontStyle(TFontStyles style);
    void SetFontColor(TColor color);
    bool ParentFont() const { return parentFont_; }

    // The background colour; a control follows its parent's colour until given one.
    TColor Color() const;
    void SetColor(TColor color);

    int Tag = 0;

protected:
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void FontChanged() {}
    virtual void ColorChanged() {}
    void Invalidate();
    void InheritFont(const TFont& font);
    void InheritColorChanged();
    void SetParentColor(bool parentColor) { parentColor_ = parentColor; }

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;

private:
    friend class TWinControl;
    TWinControl* parent_;
    TFont font_;
    bool parentFont_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
};

// A control without a window, painted by its parent (shapes, bevels, pictures).
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
    virtual void Paint(HDC dc) = 0;

protected:
    void BoundsChanged() override { Invalidate(); }
    void VisibleChanged() override { Invalidate(); }
    void ColorChanged() override { Invalidate(); }
};

// How a windowed control asks for its window.
struct TCreateParams {
    const char* ClassName = "STATIC";
    DWORD Style = 0;
    DWORD ExStyle = 0;
};

// A control with a Win32 window. Containers (forms, panels) route the notifications of their
// child windows (commands, colours, owner drawing) back to the child's object.
class TWinControl : public TControl {
public:
    explicit TWinControl(TWinControl* parent);
    ~TWinControl() override;

    HWND Handle() const { return handle_; }
    // The window's control id, unique within its form.
    int ControlId() const;
    void SetControlId(int id);

    std::string Caption() const;
    virtual void SetCaption(const std::string& text);
    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }

    void SetFocus();
    bool Focused() const;
    const std::vector<TControl*>& Controls() const { return children_; }

    // The object behind a window of this program, or null.
    static TWinControl* FromHandle(HWND window);

protected:
    virtual void CreateParams(TCreateParams& params) = 0;
    // Makes the window; the constructor of each concrete control calls it.
    void CreateHandle();
    // Makes the window anew, for styles a window cannot change once made.
    void RecreateHandle();
    void SetStyleBits(DWORD bits, bool on, bool extended = false);

    virtual void Command(WORD /*code*/) {}
    virtual LRESULT Notify(NMHDR* /*header*/) { return 0; }
    virtual HBRUSH CtlColor(HDC dc);
    virtual void DrawItem(const DRAWITEMSTRUCT& /*item*/) {}
    virtual void MeasureItem(MEASUREITEMSTRUCT& /*item*/) {}

    // Containers call this from their window procedure first.
    bool ContainerMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual void PaintBackground(HDC dc, const RECT& client);
    virtual void PaintContent(HDC /*dc*/) {}
    void PaintGraphicChildren(HDC dc);

    void BoundsChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void FontChanged() override;
    void ColorChanged() override;

    void Attach(HWND window);
    void Detach();
    void ApplyFont();

    static LRESULT CALLBACK ContainerWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    // Custom window classes (forms, panels) handle their messages here.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    static void RegisterContainerClass(const char* className, UINT classStyle = 0);

    HWND handle_ = nullptr;
    CachedBrush background_;

private:
    friend class TControl;
    friend class TForm;
    std::vector<TControl*> children_;
    GdiHandle<HFONT> hfont_;
    int id_ = 0;
};

// Runs an event handler; a failure that escapes it goes to the application's error box.
void CallGuarded(const std::function<void()>& handler);

// A window's text, and a list or combo box item's (EListError when the index is out of range).
std::string WindowText(HWND window);
std::string ListItemText(HWND list, UINT lengthMessage, UINT textMessage, int index);
// A message whose LPARAM is text (LB_ADDSTRING, EM_REPLACESEL, ...), sent as UTF-16.
LRESULT SendTextMessage(HWND window, UINT msg, WPARAM wParam, const std::string& text);
