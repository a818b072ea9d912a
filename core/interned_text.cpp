#include "core/interned_text.h"

#include <functional>
#include <mutex>
#include <unordered_set>

namespace velkor {
namespace {

struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Pool {
    std::mutex m;
    // Node-based: an element never moves once stored.
    std::unordered_set<std::string, Hash, std::equal_to<>> texts;
};

Pool& pool()
{
    // Left alive to the very end: threads may still hold its texts while the
    // program shuts down.
    static Pool* p = new Pool;
    return *p;
}

} // namespace

const std::string& InternedText::emptyText() noexcept
{
    static const std::string* e = new std::string;
    return *e;
}

const std::string* InternedText::intern(std::string_view s)
{
    if (s.empty())
        return &emptyText();
    Pool& p = pool();
    std::lock_guard lock(p.m);
    if (auto it = p.texts.find(s); it != p.texts.end())
        return &*it;
    return &*p.texts.emplace(s).first;
}

} // namespace velkor
