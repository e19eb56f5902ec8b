// Colours, fonts and the GDI handles behind them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A colour: an RGB value, or a system colour index with the top bit set.
using TColor = uint32_t;

constexpr TColor TColorRGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr TColor SystemColor(int index) {
    return 0x80000000u | static_cast<TColor>(index);
}

constexpr TColor clBlack = TColorRGB(0, 0, 0);
constexpr TColor clWhite = TColorRGB(255, 255, 255);
constexpr TColor clGreen = TColorRGB(0, 128, 0);
constexpr TColor clLime = TColorRGB(0, 255, 0);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);

// The RGB value a colour stands for now.
COLORREF ColorToRGB(TColor color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font description; Height < 0 is the character height in pixels.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TFontStyles Style = 0;
    TColor Color = clWindowText;

    bool operator==(const TFont& o) const {
        return Name == o.Name && Height == o.Height && Style == o.Style && Color == o.Color;
    }
    bool operator!=(const TFont& o) const { return !(*this == o); }
};

// Owns one GDI object and deletes it.
template <class H> class GdiHandle {
public:
    GdiHandle() = default;
    explicit GdiHandle(H h) : h_(h) {}
    GdiHandle(const GdiHandle&) = delete;
    GdiHandle& operator=(const GdiHandle&) = delete;
    GdiHandle(GdiHandle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    GdiHandle& operator=(GdiHandle&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    ~GdiHandle() { Reset(); }

    H Get() const { return h_; }
    void Reset(H h = nullptr) {
        if (h_) DeleteObject(h_);
        h_ = h;
    }

private:
    H h_ = nullptr;
};

HFONT CreateFontFrom(const TFont& font);
// DrawText for UTF-8 text.
int DrawTextOf(HDC dc, const std::string& text, RECT* rect, UINT format);

// A solid brush of one colour, made again only when the colour changes.
class CachedBrush {
public:
    HBRUSH For(TColor color);

private:
    GdiHandle<HBRUSH> brush_;
    COLORREF rgb_ = 0;
};
