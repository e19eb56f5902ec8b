// The progress bar.
#pragma once

#include "classlib/win32/controls.h"

// A progress bar whose range setters all pass through SetRange, which lifts a maximum below the
// minimum up to it and then clamps the position again. Changes go to the window at once.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TWinControl* parent);

    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetMin(int min) { SetRange(min, max_); }
    void SetMax(int max) { SetRange(min_, max); }
    void SetRange(int min, int max);
    // Kept within Min..Max.
    int Position() const { return position_; }
    void SetPosition(int position);
    bool Smooth() const { return smooth_; }
    void SetSmooth(bool smooth);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    int min_ = 0, max_ = 100, position_ = 0;
    bool smooth_ = false;
};
