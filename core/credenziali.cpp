#include "core/credenziali.h"

#include <mutex>
#include <utility>

#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIntestazione = "VELKOR-CREDENTIALS 1";

using Chiave = std::pair<std::string, std::string>;
using Contenuto = std::map<Chiave, std::string>;

std::mutex& bloccoArchivio()
{
    static std::mutex m;
    return m;
}

std::string codifica(std::string_view s)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '%' || c == ';' || u < 0x20 || u == 0x7F) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

int cifra(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> decodifica(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        const int a = i + 1 < s.size() ? cifra(s[i + 1]) : -1;
        const int b = i + 2 < s.size() ? cifra(s[i + 2]) : -1;
        if (a < 0 || b < 0)
            return std::nullopt;
        out += static_cast<char>(a * 16 + b);
        i += 2;
    }
    return out;
}

// A line that cannot be read is skipped: one damaged entry must not take the
// others with it.
Contenuto leggi(const fs::path& file)
{
    Contenuto c;
    const auto testo = platform::readFileBytes(file);
    if (!testo)
        return c;
    std::string_view t = *testo;
    bool prima = true;
    while (!t.empty()) {
        const auto fine = t.find('\n');
        std::string_view riga = t.substr(0, fine);
        t = fine == std::string_view::npos ? std::string_view{} : t.substr(fine + 1);
        if (!riga.empty() && riga.back() == '\r')
            riga.remove_suffix(1);
        if (prima) {
            prima = false;
            if (riga == kIntestazione)
                continue;
        }
        const auto p1 = riga.find(';');
        const auto p2 = p1 == std::string_view::npos ? p1 : riga.find(';', p1 + 1);
        if (p2 == std::string_view::npos)
            continue;
        auto a = decodifica(riga.substr(0, p1));
        auto n = decodifica(riga.substr(p1 + 1, p2 - p1 - 1));
        auto v = decodifica(riga.substr(p2 + 1));
        if (a && n && v)
            c.insert_or_assign(Chiave{std::move(*a), std::move(*n)}, std::move(*v));
    }
    return c;
}

bool scrivi(const fs::path& file, const Contenuto& c, std::string* errore)
{
    std::string t(kIntestazione);
    t += '\n';
    for (const auto& [k, v] : c) {
        t += codifica(k.first);
        t += ';';
        t += codifica(k.second);
        t += ';';
        t += codifica(v);
        t += '\n';
    }
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    return platform::writeFileAtomic(file, t, fs::perms::owner_read | fs::perms::owner_write, errore);
}

// An existing file that others may read is closed up before it is used.
void restringi(const fs::path& file)
{
    std::error_code ec;
    const auto st = fs::status(file, ec);
    if (ec || !fs::is_regular_file(st))
        return;
    const auto aperti = fs::perms::group_all | fs::perms::others_all;
    if ((st.permissions() & aperti) != fs::perms::none)
        fs::permissions(file, aperti, fs::perm_options::remove, ec);
}

} // namespace

ArchivioCredenziali::ArchivioCredenziali(fs::path file) : file_(std::move(file)) {}

std::optional<std::string> ArchivioCredenziali::Leggi(std::string_view ambito, std::string_view nome) const
{
    std::lock_guard lock(bloccoArchivio());
    restringi(file_);
    const Contenuto c = leggi(file_);
    const auto it = c.find(Chiave{std::string(ambito), std::string(nome)});
    if (it == c.end())
        return std::nullopt;
    return it->second;
}

std::map<std::string, std::string> ArchivioCredenziali::LeggiAmbito(std::string_view ambito) const
{
    std::lock_guard lock(bloccoArchivio());
    restringi(file_);
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : leggi(file_))
        if (k.first == ambito)
            out.emplace(k.second, v);
    return out;
}

bool ArchivioCredenziali::Scrivi(std::string_view ambito, std::string_view nome, std::string_view segreto,
                                 std::string* errore)
{
    std::lock_guard lock(bloccoArchivio());
    Contenuto c = leggi(file_);
    const Chiave k{std::string(ambito), std::string(nome)};
    const auto it = c.find(k);
    if (it != c.end() && it->second == segreto && fs::exists(file_))
        return true;
    c.insert_or_assign(k, std::string(segreto));
    return scrivi(file_, c, errore);
}

bool ArchivioCredenziali::Elimina(std::string_view ambito, std::string_view nome, std::string* errore)
{
    std::lock_guard lock(bloccoArchivio());
    Contenuto c = leggi(file_);
    if (c.erase(Chiave{std::string(ambito), std::string(nome)}) == 0)
        return true;
    return scrivi(file_, c, errore);
}

bool ArchivioCredenziali::SostituisciAmbito(std::string_view ambito, const std::map<std::string, std::string>& segreti,
                                            std::string* errore)
{
    std::lock_guard lock(bloccoArchivio());
    Contenuto c = leggi(file_);
    std::erase_if(c, [&](const auto& e) { return e.first.first == ambito; });
    for (const auto& [n, v] : segreti)
        c.insert_or_assign(Chiave{std::string(ambito), n}, v);
    return scrivi(file_, c, errore);
}

} // namespace velkor
