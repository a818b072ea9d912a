// RTCM 3 frames for the correction tests: 0xD3, six zero bits and a 10-bit
// length, the message, and the CRC-24Q over all of it. A receiver drops a
// frame whose CRC does not match, so a byte changed on the way shows up as
// a frame lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::testpeers {

inline std::uint32_t crc24q(std::string_view dati)
{
    std::uint32_t crc = 0;
    for (const char c : dati) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16;
        for (int i = 0; i < 8; ++i) {
            crc <<= 1;
            if (crc & 0x1000000)
                crc ^= 0x1864CFB;
        }
    }
    return crc & 0xFFFFFF;
}

// A frame of message type `tipo` (12 bits) with `corpo` after the type.
inline std::string frameRtcm3(std::uint16_t tipo, std::string_view corpo)
{
    std::string msg;
    msg += static_cast<char>(tipo >> 4);
    msg += static_cast<char>((tipo & 0x0F) << 4);
    msg += corpo;
    std::string f;
    f += '\xd3';
    f += static_cast<char>((msg.size() >> 8) & 0x03);
    f += static_cast<char>(msg.size() & 0xFF);
    f += msg;
    const std::uint32_t crc = crc24q(f);
    f += static_cast<char>(crc >> 16);
    f += static_cast<char>((crc >> 8) & 0xFF);
    f += static_cast<char>(crc & 0xFF);
    return f;
}

// The frames found in a byte stream, in order: at each 0xD3 a frame is taken
// when its CRC holds, else the search goes on at the next byte.
inline std::vector<std::string> frameValidi(std::string_view flusso)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i + 6 <= flusso.size()) {
        if (static_cast<unsigned char>(flusso[i]) != 0xD3) {
            ++i;
            continue;
        }
        const std::size_t len = (static_cast<unsigned char>(flusso[i + 1]) & 0x03) << 8 |
                                static_cast<unsigned char>(flusso[i + 2]);
        if (i + 3 + len + 3 > flusso.size())
            break;
        const std::string_view f = flusso.substr(i, 3 + len + 3);
        const std::uint32_t crc = static_cast<std::uint32_t>(static_cast<unsigned char>(f[3 + len])) << 16 |
                                  static_cast<std::uint32_t>(static_cast<unsigned char>(f[4 + len])) << 8 |
                                  static_cast<unsigned char>(f[5 + len]);
        if (crc24q(f.substr(0, 3 + len)) == crc) {
            out.emplace_back(f);
            i += f.size();
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace velkor::testpeers
