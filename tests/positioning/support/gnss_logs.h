// Helpers for the tests that feed recorded receiver output through the
// reader threads' assembly path into the parser.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {
class TZRCanalCom;
class GnssLineSink;
} // namespace velkor

namespace velkor::testing {

// The whole file as bytes; empty when it cannot be read.
std::string leggiFile(const std::filesystem::path& path);

// The project's folder of recorded logs (tests/data/gnss-logs).
std::filesystem::path cartellaGnssLogs();

// The *.log files of that folder and of every folder named in
// VELKOR_GNSS_LOGS (separated by ":"), sorted within each folder.
std::vector<std::filesystem::path> fileGnssLogs();

// Feeds `bytes` to the assembler in chunks of 1 to `massimo` bytes, as a
// reader thread receives them.
void alimenta(TZRCanalCom& canal, GnssLineSink& sink, std::string_view bytes, std::mt19937& rng,
              std::size_t massimo = 97);

// An NMEA line with its checksum, computed here independently of the code
// under test: "$" + body + "*" + two upper-case hex digits.
std::string conChecksum(std::string_view frase);

// The line's checksum is right, by this independent reckoning.
bool checksumGiusto(std::string_view riga);

} // namespace velkor::testing
