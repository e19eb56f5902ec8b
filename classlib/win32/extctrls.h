// Panels, pictures, shapes and bevels.
#pragma once

#include "classlib/win32/controls.h"

#include <string>

enum TPanelBevel { bvNone, bvLowered, bvRaised };

// A container window with an optional centred caption and a bevelled edge.
class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);

    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel bevel);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel bevel);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    void SetCaption(const std::string& text) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void PaintContent(HDC dc) override;
    void FontChanged() override;

private:
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    TAlignment alignment_ = taCenter;
};

// A bitmap, drawn at its size, centred, or stretched over the control.
class TImage : public TGraphicControl {
public:
    explicit TImage(TWinControl* parent);

    // From the program's resources (a BITMAP resource by name or number).
    void LoadFromResourceName(const std::string& name);
    void LoadFromResourceID(int id);
    void LoadFromFile(const std::string& fileName);
    bool Empty() const { return !bitmap_.Get(); }
    int PictureWidth() const { return bitmapWidth_; }
    int PictureHeight() const { return bitmapHeight_; }

    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    bool Center() const { return center_; }
    void SetCenter(bool center);

    void Paint(HDC dc) override;

private:
    void Assign(HBITMAP bitmap, const std::string& what);
    GdiHandle<HBITMAP> bitmap_;
    int bitmapWidth_ = 0, bitmapHeight_ = 0;
    bool stretch_ = false;
    bool center_ = false;
};

enum TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// A rectangle drawn with a pen and a brush.
class TShape : public TGraphicControl {
public:
    explicit TShape(TWinControl* parent);

    const TPen& Pen() const { return pen_; }
    void SetPen(const TPen& pen);
    const TBrush& Brush() const { return brush_; }
    void SetBrush(const TBrush& brush);

    void Paint(HDC dc) override;

private:
    TPen pen_;
    TBrush brush_;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A sunken or raised box, frame or line.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TWinControl* parent);

    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape shape);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle style);

    void Paint(HDC dc) override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};
