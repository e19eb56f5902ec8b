/*
 * Draws the panel, picture, shape and bevel controls with plain GDI calls. The panel is a window
 * created in its constructor and painted through PaintContent; the other three draw at their own
 * left_ and top_ on the device context that Paint receives. Setters store the new value and then
 * ask for a repaint, so the drawing itself works later from the stored fields. Panel and bevel
 * share Frame3D and Line, which put back the pen they found.
 */
#include "classlib/win32/extctrls.h"

#include "classlib/exceptions.h"
#include "classlib/widetext.h"

// ---- TPanel ----

namespace {
const char kPanelClass[] = "TPanel";

// LineTo leaves out its end point, so a line from 0 to 5 colours pixels 0 to 4 and callers pass an
// end one beyond the last pixel they want. The old pen goes back first because a pen must not be
// deleted while selected.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A one-pixel 3D frame inside r; r shrinks by one pixel.
void Frame3D(HDC dc, RECT& r, TColor topLeft, TColor bottomRight) {
    COLORREF tl = ColorToRGB(topLeft), br = ColorToRGB(bottomRight);
    // For a rectangle 0,0,10,10 the left edge colours rows 9 to 1, the top columns 0 to 8, the
    // right rows 0 to 8 and the bottom columns 9 to 0. The top-right and bottom-left corners
    // therefore take the bottomRight colour.
    Line(dc, r.left, r.bottom - 1, r.left, r.top, tl);
    Line(dc, r.left, r.top, r.right - 1, r.top, tl);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, br);
    Line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, br);
    InflateRect(&r, -1, -1);
}

// bvNone matches neither test, so nothing is drawn and r keeps its size.
void PanelBevel(HDC dc, RECT& r, TPanelBevel bevel) {
    if (bevel == bvRaised) Frame3D(dc, r, clBtnHighlight, clBtnShadow);
    if (bevel == bvLowered) Frame3D(dc, r, clBtnShadow, clBtnHighlight);
}
} // namespace

TPanel::TPanel(TWinControl* parent) : TWinControl(parent) {
    // The class must be registered before CreateHandle, since CreateParams names it and Windows
    // creates windows only from registered classes.
    RegisterContainerClass(kPanelClass);
    width_ = 185;
    height_ = 41;
    CreateHandle();
}

void TPanel::CreateParams(TCreateParams& params) {
    params.ClassName = kPanelClass;
    // Clipping keeps the panel's own painting off its child windows; WS_EX_CONTROLPARENT below
    // lets Tab move into them.
    params.Style = WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_CONTROLPARENT;
}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
    bevelOuter_ = bevel;
    InvalidateRect(handle_, nullptr, TRUE);
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
    bevelInner_ = bevel;
    InvalidateRect(handle_, nullptr, TRUE);
}

void TPanel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    InvalidateRect(handle_, nullptr, TRUE);
}

void TPanel::SetCaption(const std::string& text) {
    TWinControl::SetCaption(text);
    // PaintContent draws the caption itself, so a new text shows only after a repaint.
    InvalidateRect(handle_, nullptr, TRUE);
}

void TPanel::FontChanged() {
    TWinControl::FontChanged();
    InvalidateRect(handle_, nullptr, TRUE);
}

void TPanel::PaintContent(HDC dc) {
    RECT r;
    GetClientRect(handle_, &r);
    // The outer bevel shrinks r, so the inner one lands inside it and the caption gets what
    // remains.
    PanelBevel(dc, r, bevelOuter_);
    PanelBevel(dc, r, bevelInner_);
    std::string text = Caption();
    if (text.empty()) return;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font().Color));
    // Left alignment needs no flag, as DT_LEFT is zero. DT_VCENTER takes effect only together with
    // DT_SINGLELINE, and DT_NOPREFIX shows an ampersand as typed.
    UINT align = alignment_ == taCenter ? DT_CENTER : alignment_ == taRightJustify ? DT_RIGHT : 0;
    DrawTextOf(dc, text, &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

// ---- TImage ----

TImage::TImage(TWinControl* parent) : TGraphicControl(parent) {
    width_ = 105;
    height_ = 105;
}

void TImage::Assign(HBITMAP bitmap, const std::string& what) {
    // Throwing before any field changes leaves the previous picture in place when a load fails;
    // what only names the source in the message.
    if (!bitmap) throw Exception("Cannot load the picture " + what);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    bitmap_.Reset(bitmap);
    bitmapWidth_ = info.bmWidth;
    bitmapHeight_ = info.bmHeight;
    Invalidate();
}

void TImage::LoadFromResourceName(const std::string& name) {
    // LR_CREATEDIBSECTION keeps the bitmap's own colour format instead of converting it to the
    // display's.
    Assign(static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), ToWideText(name).c_str(),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)),
           name);
}

void TImage::LoadFromResourceID(int id) {
    Assign(static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)),
           "#" + std::to_string(id));
}

void TImage::LoadFromFile(const std::string& fileName) {
    Assign(static_cast<HBITMAP>(LoadImageW(nullptr, ToWideText(fileName).c_str(), IMAGE_BITMAP, 0,
                                           0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)),
           fileName);
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    Invalidate();
}

void TImage::SetCenter(bool center) {
    center_ = center;
    Invalidate();
}

void TImage::Paint(HDC dc) {
    if (!bitmap_.Get()) return;
    HDC memory = CreateCompatibleDC(dc);
    // A bitmap can be drawn only through a memory context it is selected into, and into one such
    // context at a time, so it is taken out again before DeleteDC.
    HGDIOBJ old = SelectObject(memory, bitmap_.Get());
    if (stretch_) {
        SetStretchBltMode(dc, HALFTONE);
        // Windows requires the brush origin to be set again after switching to HALFTONE, or the
        // brush pattern may be misaligned.
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, left_, top_, width_, height_, memory, 0, 0, bitmapWidth_, bitmapHeight_,
                   SRCCOPY);
    } else {
        int x = left_, y = top_;
        if (center_) {
            // A 32-pixel bitmap in a 105-pixel control moves right by 36; a 205-pixel one moves
            // left by 50, so its middle still meets the control's.
            x += (width_ - bitmapWidth_) / 2;
            y += (height_ - bitmapHeight_) / 2;
        }
        BitBlt(dc, x, y, bitmapWidth_, bitmapHeight_, memory, 0, 0, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
}

// ---- TShape ----

TShape::TShape(TWinControl* parent) : TGraphicControl(parent) {
    width_ = 65;
    height_ = 65;
}

void TShape::SetPen(const TPen& pen) {
    pen_ = pen;
    Invalidate();
}

void TShape::SetBrush(const TBrush& brush) {
    brush_ = brush;
    Invalidate();
}

void TShape::Paint(HDC dc) {
    // A width of zero or less means no outline, drawn with the stock null pen. PS_INSIDEFRAME
    // keeps a thick outline within the rectangle instead of straddling its edge.
    GdiHandle<HPEN> pen(pen_.Width > 0
                            ? CreatePen(PS_INSIDEFRAME, pen_.Width, ColorToRGB(pen_.Color))
                            : static_cast<HPEN>(nullptr));
    GdiHandle<HBRUSH> brush(brush_.Style == bsSolid ? CreateSolidBrush(ColorToRGB(brush_.Color))
                                                    : static_cast<HBRUSH>(nullptr));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get() ? pen.Get() : GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush.Get() ? brush.Get() : GetStockObject(NULL_BRUSH));
    Rectangle(dc, left_, top_, left_ + width_, top_ + height_);
    // The old objects go back while pen and brush are still in scope, so neither handle is
    // selected when its wrapper ends.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// ---- TBevel ----

TBevel::TBevel(TWinControl* parent) : TGraphicControl(parent) {
    width_ = 50;
    height_ = 50;
}

void TBevel::SetShape(TBevelShape shape) {
    shape_ = shape;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
    style_ = style;
    Invalidate();
}

void TBevel::Paint(HDC dc) {
    TColor dark = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor light = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
    COLORREF d = ColorToRGB(dark), l = ColorToRGB(light);
    // x2 and y2 are the last pixels inside the control: left 10 and width 50 give 59. Lines
    // therefore run to x2 + 1 or y2 + 1.
    int x1 = left_, y1 = top_, x2 = left_ + width_ - 1, y2 = top_ + height_ - 1;
    switch (shape_) {
    case bsBox: {
        RECT r{x1, y1, x2 + 1, y2 + 1};
        Frame3D(dc, r, dark, light);
        break;
    }
    case bsFrame: {
        // Two single-coloured frames, the second shifted one pixel right and down, make an etched
        // groove; where they cross, the light one drawn later wins.
        RECT outer{x1, y1, x2, y2};
        Frame3D(dc, outer, dark, dark);
        RECT inner{x1 + 1, y1 + 1, x2 + 1, y2 + 1};
        Frame3D(dc, inner, light, light);
        break;
    }
    case bsTopLine:
        Line(dc, x1, y1, x2 + 1, y1, d);
        Line(dc, x1, y1 + 1, x2 + 1, y1 + 1, l);
        break;
    case bsBottomLine:
        Line(dc, x1, y2 - 1, x2 + 1, y2 - 1, d);
        Line(dc, x1, y2, x2 + 1, y2, l);
        break;
    case bsLeftLine:
        Line(dc, x1, y1, x1, y2 + 1, d);
        Line(dc, x1 + 1, y1, x1 + 1, y2 + 1, l);
        break;
    case bsRightLine:
        Line(dc, x2 - 1, y1, x2 - 1, y2 + 1, d);
        Line(dc, x2, y1, x2, y2 + 1, l);
        break;
    // A spacer draws nothing and only takes up room.
    case bsSpacer: break;
    }
}
