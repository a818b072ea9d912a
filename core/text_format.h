// Filling the placeholders of a shown text ("Found %s jobs"). The texts come
// from the translation file, so they are never handed to printf: only "%s"
// and "%d" are placeholders, each takes the next argument as it is (callers
// turn numbers into text first), and every other character, "%" included,
// is copied unchanged. A placeholder without an argument stays as written;
// arguments without a placeholder are left out.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace velkor {

std::string formatText(std::string_view pattern, std::span<const std::string> args);
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args);

// The placeholders of a text in order, one letter each: "Found %s of %d"
// gives "sd". Two texts that give the same answer take the same arguments.
std::string placeholderSignature(std::string_view text);

} // namespace velkor
