/*
 * Turns colour and font descriptions into GDI values and objects, and draws text after widening it
 * to UTF-16.
 */
#include "classlib/win32/graphics.h"

#include "classlib/widetext.h"

COLORREF ColorToRGB(TColor color) {
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

HFONT CreateFontFrom(const TFont& font) {
    return CreateFontW(font.Height, 0, 0, 0, (font.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                       (font.Style & fsItalic) != 0, (font.Style & fsUnderline) != 0,
                       (font.Style & fsStrikeOut) != 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       ToWideText(font.Name).c_str());
}

HBRUSH CachedBrush::For(TColor color) {
    COLORREF rgb = ColorToRGB(color);
    // The handle is tested too because rgb_ starts at 0, which is also black: a first request for
    // black would otherwise return a null brush. The brush stays owned here and is deleted at the
    // next colour change.
    if (!brush_.Get() || rgb != rgb_) {
        brush_.Reset(CreateSolidBrush(rgb));
        rgb_ = rgb;
    }
    return brush_.Get();
}

int DrawTextOf(HDC dc, const std::string& text, RECT* rect, UINT format) {
    const std::wstring wide = ToWideText(text);
    return DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), rect, format);
}
