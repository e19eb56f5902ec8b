// The wizard's progress meter: an invisible control that, on every changed percentage,
// repaints and lets the window handle its pending messages (so Cancel works between
// entries), and the link through which the unzipper drives it.
#pragma once

#include "archive/unzipper.h"
#include "classlib/win32/controls.h"

class TAbMeter : public TGraphicControl {
public:
    explicit TAbMeter(TWinControl* parent);

    int Position() const { return position_; }
    // Only a value that differs from the last one repaints and processes messages; after
    // 100 the last value is forgotten, so the next run starts afresh.
    void SetPosition(int value);
    void Reset();
    void Paint(HDC dc) override;

private:
    int position_ = 0;
    int last_ = -1;
};

class TAbVCLMeterLink : public TAbMeterLink {
public:
    TAbMeter* Meter = nullptr;
    void DoProgress(uint8_t progress) override {
        if (Meter) Meter->SetPosition(progress);
    }
    void Reset() override {
        if (Meter) Meter->Reset();
    }
};
