// An ordered list of 8-bit strings, loaded from and saved to text files.
#pragma once

#include <string>
#include <vector>

class TStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Index errors raise EListError.
    const std::string& operator[](int index) const;
    std::string& operator[](int index);

    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear() { items_.clear(); }
    // First index holding exactly s, or -1.
    int IndexOf(const std::string& s) const;

    // Every line followed by CR LF.
    std::string Text() const;
    // Lines end at CR LF, CR or LF; a final line without an end counts too.
    void SetText(const std::string& text);

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

private:
    void CheckIndex(int index, int limit) const;
    std::vector<std::string> items_;
};
