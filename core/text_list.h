// Text files read as a list of lines (the translation file, the INF lists).
// The encoding is told by the byte-order mark: UTF-16LE, UTF-16BE or UTF-8
// with a BOM; without one the bytes are taken as UTF-8 when they are valid
// UTF-8, else as the ANSI code page (Windows-1252), which is what the old
// terminal wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// The file's bytes as UTF-8 text, BOM removed.
std::string decodeTextList(std::string_view bytes);

// Lines split at CR LF, LF or CR, without their line ends. A line break at
// the very end does not start one more (empty) line; an empty text has no
// lines.
std::vector<std::string> splitTextLines(std::string_view text);

// Both of the above on a file; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readTextList(const std::filesystem::path& path);

} // namespace velkor
