// Relative paths in the order they were added, looked up as the file system compares names:
// ordinally, ignoring case. Lookups are hashed, so noting each entry of a large payload costs
// the same however many came before.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace setup {

// True when the file system takes the UTF-8 names a and b for the same name.
bool SameName(const std::string& a, const std::string& b);

class TNameList {
public:
    // The stored spelling of name, or null.
    const std::string* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return Find(name) != nullptr; }
    // Adds name; the caller adds no name the list already holds.
    void Add(const std::string& name);
    // Takes out the stored spelling of name; false when there is none.
    bool Remove(const std::string& name);
    void Clear();
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
    std::unordered_multimap<std::string, std::string> index_; // key -> stored spelling
};

} // namespace setup
