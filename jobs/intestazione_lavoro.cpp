#include "jobs/intestazione_lavoro.h"

#include <fstream>

#include "core/stringhe.h"
#include "guidance/funzioni_guida.h"
#include "platform/text_encoding.h"

namespace velkor {

namespace {

// Reads the file in growing pieces until the head is complete.
constexpr std::size_t kPrimoPezzo = 64 * 1024;

struct LettoreIntestazioneLavoro {
    IntestazioneLavoro h;
    std::string sezione;
    bool finito = false;

    void riga(std::string_view r)
    {
        const std::string t = TRIMALL(r);
        if (!t.empty() && t.front() == '[' && t.back() == ']') {
            if (sezione == "POINTS") {
                finito = true;
                return;
            }
            sezione = Upper(t.substr(1, t.size() - 2));
            return;
        }
        const std::size_t eq = t.find('=');
        if (eq == std::string::npos)
            return;
        const std::string chiave = TRIMALL(std::string_view(t).substr(0, eq));
        const std::string valore = TRIMALL(std::string_view(t).substr(eq + 1));
        if (sezione == "POINTS") {
            if (Upper(chiave) == "PT" && !valore.empty() && ++h.Punti >= 2)
                finito = true;
            return;
        }
        if (sezione == "INFO" || sezione == "STATUS" || sezione == "STATISTICS" || sezione == "TOOL")
            h.Sezioni[sezione].emplace(chiave, valore);
    }
};

} // namespace

std::string IntestazioneLavoro::Valore(std::string_view sezione, std::string_view chiave) const
{
    const auto s = Sezioni.find(std::string(sezione));
    if (s == Sezioni.end())
        return {};
    const auto k = s->second.find(std::string(chiave));
    return k == s->second.end() ? std::string() : k->second;
}

IntestazioneLavoro LeggiIntestazioneLavoro(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string bytes;
    for (std::size_t pezzo = kPrimoPezzo;; pezzo *= 2) {
        const std::size_t prima = bytes.size();
        bytes.resize(prima + pezzo);
        in.read(bytes.data() + prima, static_cast<std::streamsize>(pezzo));
        bytes.resize(prima + static_cast<std::size_t>(in.gcount()));
        const bool fine = !in;
        // Whole UTF-16 units only; the last line may be cut, so it counts
        // only at the end of the file.
        const platform::DecodedText d =
            platform::decodeText(std::string_view(bytes).substr(0, fine ? bytes.size() : bytes.size() & ~std::size_t{1}));
        LettoreIntestazioneLavoro l;
        l.h.Letto = true;
        std::size_t start = 0;
        while (start < d.utf8.size() && !l.finito) {
            const std::size_t end = d.utf8.find('\n', start);
            if (end == std::string::npos && !fine)
                break;
            l.riga(std::string_view(d.utf8).substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? d.utf8.size() : end + 1;
        }
        if (l.finito || fine)
            return std::move(l.h);
    }
}

int StatoLavoro(const IntestazioneLavoro& h, bool puntiRichiesti)
{
    if (!h.Letto)
        return 0;
    auto intero = [&](std::string_view sezione, std::string_view chiave) {
        for (const auto& [k, v] : h.Sezioni.count(std::string(sezione)) ? h.Sezioni.at(std::string(sezione))
                                                                          : std::map<std::string, std::string>{})
            if (Upper(k) == chiave)
                return LVal(v);
        return 0;
    };
    if (intero("INFO", "DEMO") == 1)
        return -1;
    if (puntiRichiesti && h.Punti < 2)
        return 0;
    return StatoDaModoFase(intero("STATUS", "WORKMOD"), intero("STATUS", "WSTEP"));
}

} // namespace velkor
