/*
 * Checks and builds paths and verifies files by checksum. SostituisciCartelle turns a list entry
 * into a real folder; RelativoSicuro judges an entry by its text alone, while DentroRadice asks
 * the file system where a path really leads, so the two complement each other. Manifesto holds the
 * expected SHA-256 sums: carica must run before verifica, which compares them with what Sha256File
 * computes.
 */
#include "installer/percorsi.h"

#include <sodium.h>

#include <fstream>
#include <utility>
#include <vector>

#include "core/stringhe.h"
#include "core/text_list.h"
#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace velkor::inst {

bool RelativoSicuro(std::string_view testo)
{
    const std::string t = platform::toNativeSeparators(testo);
    if (t.empty())
        return true;
    if (t.front() == '/')
        return false;
    if (t.size() >= 2 && t[1] == ':')
        return false;
    if (t.find('\0') != std::string::npos)
        return false;
    // Whole components are compared: "a..b" passes, "a/../b" does not, even though it would stay
    // inside.
    for (const fs::path& parte : fs::path(t))
        if (parte == "..")
            return false;
    return true;
}

bool DentroRadice(const fs::path& percorso, const fs::path& radice, bool ancheUguale)
{
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists and accepts a missing rest, so a
    // destination can be tested before it is created.
    const fs::path p = fs::weakly_canonical(percorso, ec).lexically_normal();
    if (ec)
        return false;
    const fs::path r = fs::weakly_canonical(radice, ec).lexically_normal();
    if (ec || r.empty())
        return false;
    // Trailing separators leave an empty last component: drop it.
    auto parti = [](const fs::path& x) {
        std::vector<fs::path> v;
        for (const fs::path& c : x)
            if (!c.empty())
                v.push_back(c);
        return v;
    };
    const auto vp = parti(p);
    const auto vr = parti(r);
    if (vp.size() < vr.size() || (vp.size() == vr.size() && !ancheUguale))
        return false;
    // Compared part by part, not as text: /opt/velkor2 is not inside /opt/velkor.
    for (std::size_t i = 0; i < vr.size(); ++i)
        if (vp[i] != vr[i])
            return false;
    return true;
}

std::string ComponenteSicuro(std::string_view testo)
{
    std::string s;
    for (const char c : testo) {
        // As a signed char a UTF-8 byte from 128 up would be negative and be dropped with the
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\')
            s += '-';
        else if (u >= 32 && u != 127)
            s += c;
    }
    // Trimmed before the test, so that a text of blanks only or " .. " also becomes "_".
    s = TRIMALL(s);
    if (s.empty() || s == "." || s == "..")
        return "_";
    return s;
}

std::string SostituisciCartelle(std::string_view testo, std::string_view dirProg, std::string_view dirDati)
{
    // Both positions are found in the original text, so a "%2" inside the program folder's name is
    // not replaced. Only the first of each marker counts. "%1\Data" with /opt/velkor gives
    // /opt/velkor/Data.
    const std::size_t p1 = testo.find("%1");
    const std::size_t p2 = testo.find("%2");
    std::string r;
    for (std::size_t i = 0; i < testo.size();) {
        if (i == p1) {
            r += dirProg;
            i += 2;
        } else if (i == p2) {
            r += dirDati;
            i += 2;
        } else {
            r += testo[i++];
        }
    }
    return platform::toNativeSeparators(r);
}

std::optional<std::string> Sha256File(const fs::path& file)
{
    if (sodium_init() < 0)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    crypto_hash_sha256_state stato;
    crypto_hash_sha256_init(&stato);
    char buf[65536];
    while (in) {
        // The last read falls short and sets the fail state, but gcount still tells how many bytes
        // to hash.
        in.read(buf, sizeof buf);
        const std::streamsize n = in.gcount();
        if (n > 0)
            crypto_hash_sha256_update(&stato, reinterpret_cast<const unsigned char*>(buf),
                                      static_cast<unsigned long long>(n));
    }
    if (in.bad())
        return std::nullopt;
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&stato, h);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return std::string(hex);
}

bool Manifesto::carica(const fs::path& dirSetup)
{
    // Cleared first, so after a failed load verifica refuses every file.
    voci_.clear();
    const auto file = platform::findFileIgnoringCase(dirSetup, "SHA256SUMS");
    if (!file)
        return false;
    const auto righe = readTextList(*file);
    if (!righe)
        return false;
    for (const std::string& riga : *righe) {
        // "<64 hex><blank><blank or *><path>"
        if (riga.size() < 67 || riga[64] != ' ' || (riga[65] != ' ' && riga[65] != '*'))
            continue;
        std::string hash = riga.substr(0, 64);
        // Sha256File gives lower case, so an upper-case sum must be folded to match.
        for (char& c : hash)
            if (c >= 'A' && c <= 'F')
                c = static_cast<char>(c - 'A' + 'a');
        if (hash.find_first_not_of("0123456789abcdef") != std::string::npos)
            continue;
        std::string percorso = platform::toNativeSeparators(riga.substr(66));
        if (percorso.rfind("./", 0) == 0)
            percorso.erase(0, 2);
        voci_.emplace_back(percorso, hash);
    }
    return true;
}

// A path not listed counts as a failure, just like a wrong sum. The lookup respects case and takes
// the first entry that matches; relativo is the listed name, copia the file actually hashed.
bool Manifesto::verifica(std::string_view relativo, const fs::path& copia, std::string* errore) const
{
    const std::string cercato = platform::toNativeSeparators(relativo);
    const std::string* atteso = nullptr;
    for (const auto& [percorso, hash] : voci_)
        if (percorso == cercato) {
            atteso = &hash;
            break;
        }
    if (!atteso) {
        if (errore)
            *errore = cercato + " is not listed in the checksum manifest";
        return false;
    }
    const auto h = Sha256File(copia);
    if (!h || *h != *atteso) {
        if (errore)
            *errore = cercato + (h ? " does not match its checksum" : " cannot be read");
        return false;
    }
    return true;
}

} // namespace velkor::inst
