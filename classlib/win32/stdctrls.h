// The standard controls: label, edit, button, memo, list box.
#pragma once

#include "classlib/stringlist.h"
#include "classlib/win32/controls.h"
#include "classlib/win32/forms.h"

#include <string>

enum TBorderStyle { bsNoBorder, bsSingleBorder };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TLabel : public TWinControl {
public:
    explicit TLabel(TWinControl* parent);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    // Fits the label to its text (the height only when it wraps).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    void SetCaption(const std::string& text) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void FontChanged() override;

private:
    void AdjustSize();
    TAlignment alignment_ = taLeftJustify;
    bool wordWrap_ = false;
    bool autoSize_ = true;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // Also raised when the text is set by the program.
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void Command(WORD code) override;

private:
    TBorderStyle borderStyle_ = bsSingleBorder;
    bool readOnly_ = false;
};

class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* parent);
    ~TButton() override;

    // Sets the form's ModalResult to ModalResult(), then raises OnClick.
    void Click();
    // Enter presses the default button, Escape the cancel button.
    bool Default() const;
    void SetDefault(bool isDefault);
    bool Cancel() const;
    void SetCancel(bool isCancel);
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }

    TNotifyEvent OnClick;

protected:
    void CreateParams(TCreateParams& params) override;
    void Command(WORD code) override;

private:
    TModalResult modalResult_ = mrNone;
};

class TMemo;

// The lines of a memo: a string list kept in step with the control, where each line is
// followed by CR LF.
class TMemoLines {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}
    int Count() const;
    std::string operator[](int index) const;
    int Add(const std::string& line);
    void Insert(int index, const std::string& line);
    void Delete(int index);
    void Clear();
    int IndexOf(const std::string& line) const;
    // Every line followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, CR or LF; a final line break adds no empty line.
    void SetText(const std::string& text);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    void Assign(const TStringList& list) { SetText(list.Text()); }
    void AssignTo(TStringList& list) const { list.SetText(Text()); }

private:
    const TStringList& Cached() const;
    TStringList& Synced();
    // Writes the lines to the control.
    void Show();
    size_t Offset(int index) const;
    void Replace(size_t start, size_t end, const std::string& text);
    TMemo& memo_;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TWinControl* parent);

    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle scrollBars);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    TMemoLines Lines{*this};
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void Command(WORD code) override;

private:
    friend class TMemoLines;
    mutable TStringList lines_;
    mutable bool stale_ = false;
    bool updating_ = false;
    bool wordWrap_ = true;
    bool readOnly_ = false;
    TScrollStyle scrollBars_ = ssNone;
};

class TListBox;

// The items of a list box, as the control holds them.
class TListBoxItems {
public:
    explicit TListBoxItems(TListBox& box) : box_(box) {}
    int Count() const;
    std::string operator[](int index) const;
    // Returns the item's index (its sorted place in a sorted list).
    int Add(const std::string& item);
    void Delete(int index);
    void Clear();
    // Case-insensitive, as the control compares.
    int IndexOf(const std::string& item) const;

private:
    TListBox& box_;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TWinControl* parent);

    // Keeps the items in the system's case-insensitive order.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    int ItemIndex() const;
    void SetItemIndex(int index);

    TListBoxItems Items{*this};
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    void CreateParams(TCreateParams& params) override;
    void Command(WORD code) override;

private:
    bool sorted_ = false;
};
