// What the drawn cells and pages share to write their numbers: the plain
// colours they name (0x00BBGGRR) and a number in a printf format, trimmed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/stringhe.h"

namespace velkor::celle {

inline constexpr std::uint32_t kNero = 0x000000;
inline constexpr std::uint32_t kBianco = 0xFFFFFF;
inline constexpr std::uint32_t kRosso = 0x0000FF;
inline constexpr std::uint32_t kVerde = 0x00FF00;
inline constexpr std::uint32_t kGiallo = 0x00FFFF;
inline constexpr std::uint32_t kGrigio = 0x808080;
inline constexpr std::uint32_t kBlu = 0xFF0000;

// `v` written with the one-number format `formato` ("%15.3f"), blanks
// trimmed.
inline std::string Numero(const char* formato, double v)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, formato, v);
    return TRIMALL(buf);
}

} // namespace velkor::celle
