/*
 * Wraps the system progress bar and mirrors its range and position in members, so the getters
 * never ask the window. The constructor sets the default size before CreateHandle, which reads it.
 */
#include "classlib/win32/comctrls.h"

#include <commctrl.h>

TProgressBar::TProgressBar(TWinControl* parent) : TWinControl(parent) {
    width_ = 150;
    height_ = 16;
    CreateHandle();
    SendMessageW(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void TProgressBar::CreateParams(TCreateParams& params) {
    params.ClassName = PROGRESS_CLASSA;
    params.Style = smooth_ ? PBS_SMOOTH : 0;
}

void TProgressBar::SetRange(int min, int max) {
    min_ = min;
    max_ = max < min ? min : max;
    SendMessageW(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
    // The position is clamped anew: at position 80, SetRange(0, 50) moves it to 50.
    SetPosition(position_);
}

void TProgressBar::SetPosition(int position) {
    position_ = position < min_ ? min_ : position > max_ ? max_ : position;
    SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetSmooth(bool smooth) {
    if (smooth == smooth_) return;
    smooth_ = smooth;
    SetStyleBits(PBS_SMOOTH, smooth);
}
