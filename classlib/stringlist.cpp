/*
 * Holds the lines in a vector and converts them to and from one string for the text files. Each
 * access by index passes CheckIndex first, so a bad index raises EListError before the vector is
 * touched. Loading reads the whole file into a string and splits it with SetText; saving writes
 * what Text joins.
 */
#include "classlib/stringlist.h"

#include "classlib/exceptions.h"
#include "classlib/streams.h"

// limit is the highest index allowed, itself included: Count() - 1 to reach an item, Count() to
// insert at the end. On an empty list Count() - 1 is -1, so even index 0 is refused.
void TStringList::CheckIndex(int index, int limit) const {
    if (index < 0 || index > limit)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::operator[](int index) const {
    CheckIndex(index, Count() - 1);
    return items_[static_cast<size_t>(index)];
}

std::string& TStringList::operator[](int index) {
    CheckIndex(index, Count() - 1);
    return items_[static_cast<size_t>(index)];
}

int TStringList::Add(const std::string& s) {
    items_.push_back(s);
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s) {
    CheckIndex(index, Count());
    items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count() - 1);
    items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(const std::string& s) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == s) return static_cast<int>(i);
    return -1;
}

std::string TStringList::Text() const {
    std::string text;
    for (const std::string& s : items_) text += s + "\r\n";
    return text;
}

void TStringList::SetText(const std::string& text) {
    items_.clear();
    size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        items_.push_back(text.substr(start, i - start));
        // CR LF is stepped over as one line end; otherwise it would add an empty line between the
        // two characters.
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    // When the text ends in a line end, start equals its size here and no empty last line is
    // added.
    if (start < text.size()) items_.push_back(text.substr(start));
}

void TStringList::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    std::string text(static_cast<size_t>(file.Size()), '\0');
    if (!text.empty()) file.ReadBuffer(&text[0], static_cast<int32_t>(text.size()));
    SetText(text);
}

void TStringList::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    std::string text = Text();
    if (!text.empty()) file.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}
