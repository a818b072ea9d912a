// A text kept once for the whole program and shared by every value that
// holds it. Track points carry a few texts that repeat from point to point
// (the treated strips, the note, the date); a job holds up to a million
// points, so each point keeps a pointer instead of its own copy.
//
// The texts are never freed and never changed once stored, so a pointer to
// one can be read from any thread. Only texts that repeat belong here.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace velkor {

class InternedText {
public:
    InternedText() noexcept : p_(&emptyText()) {}
    InternedText(std::string_view s) : p_(intern(s)) {}
    InternedText(const std::string& s) : p_(intern(s)) {}
    InternedText(const char* s) : p_(intern(s ? std::string_view(s) : std::string_view())) {}

    InternedText& operator=(std::string_view s)
    {
        p_ = intern(s);
        return *this;
    }
    InternedText& operator=(const std::string& s) { return *this = std::string_view(s); }
    InternedText& operator=(const char* s) { return *this = (s ? std::string_view(s) : std::string_view()); }

    const std::string& str() const noexcept { return *p_; }
    operator const std::string&() const noexcept { return *p_; }
    std::string_view view() const noexcept { return *p_; }
    bool empty() const noexcept { return p_->empty(); }
    const char* c_str() const noexcept { return p_->c_str(); }

    // Equal texts share their storage.
    friend bool operator==(const InternedText& a, const InternedText& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const InternedText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const InternedText& a, const char* b) noexcept
    {
        return a.view() == std::string_view(b ? b : "");
    }

    friend std::ostream& operator<<(std::ostream& os, const InternedText& t) { return os << t.str(); }

private:
    static const std::string& emptyText() noexcept;
    static const std::string* intern(std::string_view s);

    const std::string* p_;
};

} // namespace velkor
