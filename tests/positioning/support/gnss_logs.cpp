#include "positioning/support/gnss_logs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

#include "positioning/gnss_line_assembler.h"

namespace velkor::testing {

std::string leggiFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path cartellaGnssLogs() { return std::filesystem::path(VELKOR_TESTDATA_DIR) / "gnss-logs"; }

std::vector<std::filesystem::path> fileGnssLogs()
{
    std::vector<std::filesystem::path> cartelle{cartellaGnssLogs()};
    if (const char* extra = std::getenv("VELKOR_GNSS_LOGS"); extra != nullptr) {
        std::stringstream ss(extra);
        std::string parte;
        while (std::getline(ss, parte, ':'))
            if (!parte.empty())
                cartelle.emplace_back(parte);
    }
    std::vector<std::filesystem::path> out;
    for (const auto& c : cartelle) {
        std::vector<std::filesystem::path> qui;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(c, ec))
            if (e.is_regular_file() && e.path().extension() == ".log")
                qui.push_back(e.path());
        std::sort(qui.begin(), qui.end());
        out.insert(out.end(), qui.begin(), qui.end());
    }
    return out;
}

void alimenta(TZRCanalCom& canal, GnssLineSink& sink, std::string_view bytes, std::mt19937& rng,
              std::size_t massimo)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t n = std::min<std::size_t>(1 + rng() % massimo, bytes.size() - i);
        AssemblaBlocco(canal, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i, n), sink);
        i += n;
    }
}

namespace {
unsigned xorDi(std::string_view corpo)
{
    unsigned x = 0;
    for (const char c : corpo)
        if (c != '$')
            x ^= static_cast<unsigned char>(c);
    return x;
}
} // namespace

std::string conChecksum(std::string_view frase)
{
    std::string_view corpo = frase;
    if (!corpo.empty() && corpo.front() == '$')
        corpo.remove_prefix(1);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", xorDi(corpo));
    return "$" + std::string(corpo) + "*" + hex;
}

bool checksumGiusto(std::string_view riga)
{
    if (riga.empty() || riga.front() != '$')
        return false;
    const std::size_t star = riga.find('*');
    if (star == std::string_view::npos || star + 3 > riga.size())
        return false;
    // "$" may stand anywhere; it never counts.
    unsigned x = 0;
    for (std::size_t i = 0; i < star; ++i)
        if (riga[i] != '$')
            x ^= static_cast<unsigned char>(riga[i]);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return riga[star + 1] == hex[0] && riga[star + 2] == hex[1];
}

} // namespace velkor::testing
