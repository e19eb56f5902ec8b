#include "classlib/win32/graphics.h"

COLORREF ColorToRGB(TColor color) {
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

HFONT CreateFontFrom(const TFont& font) {
    return CreateFontA(font.Height, 0, 0, 0, (font.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                       (font.Style & fsItalic) != 0, (font.Style & fsUnderline) != 0,
                       (font.Style & fsStrikeOut) != 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       font.Name.c_str());
}

HBRUSH CachedBrush::For(TColor color) {
    COLORREF rgb = ColorToRGB(color);
    if (!brush_.Get() || rgb != rgb_) {
        brush_.Reset(CreateSolidBrush(rgb));
        rgb_ = rgb;
    }
    return brush_.Get();
}
