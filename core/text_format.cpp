/*
 * Walks a text once from left to right and puts the next argument in place of each placeholder.
 * Both formatText overloads go through fill, and placeholderSignature uses the same isPlaceholder
 * test, so they agree on what a placeholder is.
 */
#include "core/text_format.h"

#include <vector>

namespace velkor {
namespace {

// There is no escape: in "%%s" the first "%" is copied and the "%s" after it is filled.
bool isPlaceholder(std::string_view text, std::size_t at)
{
    return at + 1 < text.size() && text[at] == '%' && (text[at + 1] == 's' || text[at + 1] == 'd');
}

template <class Args>
std::string fill(std::string_view pattern, const Args& args)
{
    std::string out;
    out.reserve(pattern.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (isPlaceholder(pattern, i)) {
            if (next < args.size())
                out.append(args[next]);
            else
                out.append(pattern.substr(i, 2));
            ++next;
            // Steps over the letter as well. Inserted text goes to `out` and is not scanned, so an
            // argument holding "%s" stays literal.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace

std::string formatText(std::string_view pattern, std::span<const std::string> args)
{
    return fill(pattern, args);
}

std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    // fill picks arguments by index, which an initializer_list does not offer.
    const std::vector<std::string_view> list(args);
    return fill(pattern, list);
}

std::string placeholderSignature(std::string_view text)
{
    std::string sig;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isPlaceholder(text, i)) {
            sig += text[i + 1];
            ++i;
        }
    return sig;
}

} // namespace velkor
