// Check values of the device protocols: the text checksum of the boards and
// controllers, the byte sum, CRC-16/MODBUS, and one byte of a number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// Str + "*" + the exclusive-or of every character of Str except "$" (a "*"
// is not special), in upper-case hexadecimal without a leading zero (so one
// digit below 16): the boards expect exactly this. An empty Str comes back
// unchanged.
std::string GetStrChecksum(std::string_view Str);

// The NMEA 0183 form for sentences sent to GNSS receivers: Str + "*" + two
// upper-case hexadecimal digits of the exclusive-or of the characters after
// the leading "$". A text that does not begin with "$", or already carries a
// "*", comes back unchanged.
std::string AggiungiChecksumNMEA(std::string_view Str);

// With at least two bytes, appends (sum of all bytes but the first) mod 256;
// shorter input comes back unchanged.
std::vector<std::uint8_t> GetByteCheckSum(std::vector<std::uint8_t> Bytes);

// Appends the CRC-16/MODBUS of the bytes (initial 0xFFFF, reflected
// polynomial 0xA001), low byte first; empty input comes back unchanged.
std::vector<std::uint8_t> GetCRC16(std::vector<std::uint8_t> Bytes);
std::uint16_t CRC16Modbus(const std::uint8_t* data, std::size_t size);

// Val written in upper-case hexadecimal with at least 2 x Lim digits; the
// byte at position Pos counted from the most significant (Pos below 2 counts
// as 1, Pos above Lim as Lim; Lim below 1 counts as 1).
// ValPosByte(0x1234, 1, 2) is 0x12, ValPosByte(0x1234, 2, 2) is 0x34.
std::uint8_t ValPosByte(std::int32_t Val, std::int32_t Pos, std::int32_t Lim);

} // namespace velkor
