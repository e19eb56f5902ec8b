/*
 * Draws a bar whose filled width follows a percentage, and pumps the message queue inside
 * SetPosition, so other handlers can run before that call returns.
 */
#include "installer/meter.h"

#include "classlib/win32/application.h"

TAbMeter::TAbMeter(TWinControl* parent) : TGraphicControl(parent) {}

void TAbMeter::SetPosition(int value) {
    if (value == last_) return;
    last_ = value;
    position_ = value;
    if (Visible()) {
        Invalidate();
        if (Parent() && Parent()->Handle()) UpdateWindow(Parent()->Handle());
    }
    Application->ProcessMessages();
    if (value >= 100) last_ = -1;
}

void TAbMeter::Reset() {
    position_ = 0;
    last_ = -1;
    Invalidate();
}

void TAbMeter::Paint(HDC dc) {
    if (!Visible() || Width() <= 0) return;
    // Multiplying before dividing keeps the integer arithmetic exact enough: 45 percent of a width
    // of 200 fills 90 pixels.
    RECT r{Left(), Top(), Left() + Width() * position_ / 100, Top() + Height()};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}
