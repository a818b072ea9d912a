#include "positioning/checksum_dispositivi.h"

#include <algorithm>
#include <cstdio>

namespace velkor {

std::string GetStrChecksum(std::string_view Str)
{
    if (Str.empty())
        return {};
    unsigned x = 0;
    for (char c : Str)
        if (c != '$')
            x ^= static_cast<unsigned char>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", x & 0xFFu);
    return std::string(Str) + "*" + hex;
}

std::string AggiungiChecksumNMEA(std::string_view Str)
{
    if (Str.empty() || Str.front() != '$' || Str.find('*') != std::string_view::npos)
        return std::string(Str);
    unsigned x = 0;
    for (char c : Str.substr(1))
        x ^= static_cast<unsigned char>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", x & 0xFFu);
    return std::string(Str) + "*" + hex;
}

std::vector<std::uint8_t> GetByteCheckSum(std::vector<std::uint8_t> Bytes)
{
    if (Bytes.size() < 2)
        return Bytes;
    unsigned sum = 0;
    for (std::size_t i = 1; i < Bytes.size(); ++i)
        sum += Bytes[i];
    Bytes.push_back(static_cast<std::uint8_t>(sum & 0xFFu));
    return Bytes;
}

std::uint16_t CRC16Modbus(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<std::uint8_t> GetCRC16(std::vector<std::uint8_t> Bytes)
{
    if (Bytes.empty())
        return Bytes;
    const std::uint16_t crc = CRC16Modbus(Bytes.data(), Bytes.size());
    Bytes.push_back(static_cast<std::uint8_t>(crc & 0xFFu));
    Bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return Bytes;
}

std::uint8_t ValPosByte(std::int32_t Val, std::int32_t Pos, std::int32_t Lim)
{
    // A 32-bit value has at most 4 bytes; a wider field is zeros in front.
    Lim = std::clamp(Lim, 1, 64);
    if (Pos < 2)
        Pos = 1;
    if (Pos > Lim)
        Pos = Lim;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<std::uint32_t>(Val));
    std::string s(hex);
    const std::size_t width = static_cast<std::size_t>(Lim) * 2;
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    const std::size_t at = static_cast<std::size_t>(Pos - 1) * 2;
    if (at + 2 > s.size())
        return 0;
    return static_cast<std::uint8_t>(std::stoul(s.substr(at, 2), nullptr, 16));
}

} // namespace velkor
