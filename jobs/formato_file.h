// Number and text formatting shared by the job file and the KML companion:
// appended to one growing buffer, without the locale.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace velkor::formato {

// printf("%.*f") of v: three decimals for "%13.3f" and "%15.3f" once their
// leading blanks are removed. Not-finite values are written as printf
// writes them ("nan", "inf"); they read back as 0.
inline void accodaReale(std::string& out, double v, int decimali)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimali);
    if (r.ec == std::errc())
        out.append(buf, r.ptr);
    else
        out += '0';
}

template <class I>
inline void accodaIntero(std::string& out, I v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v));
    out.append(buf, r.ptr);
}

// A free text, cleaned as TestoLibero does, appended.
void accodaTesto(std::string& out, std::string_view text);
// Same, and "," becomes ";".
void accodaTestoSenzaVirgole(std::string& out, std::string_view text);

// A real read back into a float: 0 when it does not fit.
inline float realeFloat(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(v);
}

// The low 32 bits of a 64-bit integer, as a signed 32-bit integer.
inline std::int32_t basso32(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu));
}

} // namespace velkor::formato

namespace velkor::formato {

// The bytes of a job or KML file for the text `utf8`. Job files are ASCII
// but for the "§" of the point texts; when the code page writes "§" as the
// byte A7 (every Windows code page the terminal uses does), such a text is
// converted here in one pass instead of through iconv. Anything else goes
// the general way, with the same result.
std::string codificaFile(std::string_view utf8, bool ansi, std::string_view codePage);

// The text of a job or KML file's bytes, with the same shortcut.
struct TestoFile {
    std::string utf8;
    bool utf16 = false;
    bool utf8Bom = false;
};
TestoFile decodificaFile(std::string_view bytes, std::string_view codePage);

} // namespace velkor::formato
