/*
 * Reads and rewrites the AB direction kept in job files, and turns it into list text or a point B.
 * The listing asks OttieniDirezione for each candidate file and drops those that give nothing; the
 * entries it returns feed TestoVoceLavList and PuntoBDaDirezione. Reading can stop early, but
 * writing loads every line, because the whole file is put back. No state is kept between calls, so
 * each listing reads the folder and the files again.
 */
#include "jobs/lista_lavori.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/funzioni_math.h"
#include "core/lavoro.h"
#include "core/stringhe.h"
#include "jobs/codec_punti.h"
#include "jobs/righe_file.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

bool intestazioneListaLavori(std::string_view riga)
{
    const std::string t = TRIMALL(riga);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

bool sezioneStatus(std::string_view riga) { return Upper(TRIMALL(riga)) == "[STATUS]"; }

// KEY=value of a line (key upper-cased and trimmed).
std::pair<std::string, std::string> chiaveValore(std::string_view riga)
{
    const auto u = riga.find('=');
    if (u == std::string_view::npos)
        return {};
    // Only the key is normalised; the value keeps its blanks and case. A line without "=" gives an
    // empty key, which matches none of the keys looked for.
    return {Upper(TRIMALL(riga.substr(0, u))), std::string(riga.substr(u + 1))};
}

std::string testoDirezione(double radianti)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10f", radianti);
    return buf;
}

} // namespace

std::optional<DirezioneLavoro> OttieniDirezione(const fs::path& file)
{
    bool dentro = false;
    bool conA = false, conB = false, conDir = false;
    TPunti a, b;
    DirezioneLavoro d;
    std::string decodificata;
    const auto esito = formato::LeggiRigheFile(
        file, platform::kDefaultAnsiCodePage, [&](std::string_view riga, bool ansi) {
            // Lines before [STATUS] are passed over undecoded; returning true only asks for the
            // next line.
            if (!dentro) {
                dentro = sezioneStatus(riga);
                return true;
            }
            if (intestazioneListaLavori(riga))
                return false; // the section ends: stop reading here
            // Decoding waits until the line is known to belong to the section. The view may point
            // into decodificata, which the next decoded line overwrites, so nothing may keep it
            // beyond this call.
            const std::string_view testo =
                ansi ? formato::DecodificaRigaAnsi(riga, platform::kDefaultAnsiCodePage, decodificata) : riga;
            const auto [k, v] = chiaveValore(testo);
            if (k == "MODPTA") {
                a = Stringa2Punto(v);
                // Both coordinates must differ from zero, so a point lying exactly on an axis,
                // such as Est 0 and Nord 500, counts as not set.
                conA = std::fabs(a.Est) > 1e-7 && std::fabs(a.Nord) > 1e-7;
            } else if (k == "MODPTB") {
                b = Stringa2Punto(v);
                conB = std::fabs(b.Est) > 1e-7 && std::fabs(b.Nord) > 1e-7;
            } else if (k == "MODPTDIR") {
                d.Direzione = FVal(v);
                conDir = true;
            }
            // Checked after every line, so the points may come in either order. A MODPTDIR read
            // later still replaces the computed angle, while the distance always comes from the
            // points: A (100, 200) and B (103, 204) give 5.
            if (conA && conB) {
                if (!conDir) {
                    d.Direzione = TrovaAngolo(a.Est, a.Nord, b.Est, b.Nord);
                    conDir = true;
                }
                d.Distanza = Distanza2D(a.Est, a.Nord, b.Est, b.Nord);
            }
            return true;
        },
        64 * 1024);
    // A read that fails midway leaves Aperto false, so a direction already found is discarded too.
    if (!esito.Aperto || !conDir)
        return std::nullopt;
    return d;
}

bool ScriviDirezione(const fs::path& file, double radianti, std::string* errore)
{
    std::vector<std::string> righe;
    // ANSI lines are kept here as raw bytes, without the decoding that OttieniDirezione does, so
    // the rewrite can return them unchanged.
    const auto esito = formato::LeggiRigheFile(file, platform::kDefaultAnsiCodePage,
                                               [&](std::string_view riga, bool) {
                                                   righe.emplace_back(riga);
                                                   return true;
                                               });
    if (!esito.Aperto) {
        if (errore)
            *errore = "the job file could not be read";
        return false;
    }
    const std::string nuova = "MODPTDIR=" + testoDirezione(radianti);
    bool dentro = false, fatto = false, trovata = false;
    std::vector<std::string> out;
    out.reserve(righe.size() + 1);
    for (std::string& r : righe) {
        // This test must stay ahead of the one that sets dentro: otherwise the [STATUS] line
        // itself would be taken for the next header and the new line would land before it.
        if (dentro && !fatto) {
            if (intestazioneListaLavori(r)) {
                out.push_back(nuova);
                fatto = true;
            } else if (chiaveValore(r).first == "MODPTDIR") {
                out.push_back(nuova);
                fatto = true;
                // The old line is dropped, as its replacement is already in the output.
                continue;
            }
        }
        if (!dentro && !trovata && sezioneStatus(r))
            dentro = trovata = true;
        out.push_back(std::move(r));
    }
    if (!trovata) {
        if (errore)
            *errore = "the job file has no [STATUS] section";
        return false;
    }
    if (!fatto)
        out.push_back(nuova); // [STATUS] is the last section
    std::string testo;
    // Every line is given CR LF, whatever ending it had, including a last line that had none.
    for (const std::string& r : out) {
        testo += r;
        testo += "\r\n";
    }
    // ANSI lines came as the file's own bytes and go back as they were.
    const std::string bytes = esito.Codifica == platform::TextEncoding::Ansi
                                  ? testo
                                  : platform::encodeText(testo, esito.Codifica);
    return platform::writeFileAtomic(file, bytes, errore);
}

std::vector<VoceLavList> ElencoLavList(const fs::path& DirLavori, const std::string& aperto)
{
    std::vector<VoceLavList> v;
    std::error_code ec;
    for (fs::directory_iterator it(DirLavori, ec), fine; !ec && it != fine; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const fs::path& f = it->path();
        if (Upper(f.extension().string()) != ".VKW")
            continue;
        const std::string nome = f.stem().string();
        if (!aperto.empty() && Upper(nome) == Upper(aperto))
            continue;
        if (const auto d = OttieniDirezione(f))
            v.push_back({nome, *d});
    }
    // Plain byte order, with upper case before lower case: "Zeta" comes before "alfa".
    std::sort(v.begin(), v.end(), [](const VoceLavList& x, const VoceLavList& y) { return x.Nome < y.Nome; });
    return v;
}

std::string TestoVoceLavList(const VoceLavList& v)
{
    char buf[64];
    // Radians to gon, a full circle being 400: a direction of pi/2 shows as "100.0".
    std::snprintf(buf, sizeof buf, "%.1f", v.Dir.Direzione * 200.0 / std::numbers::pi);
    return v.Nome + ";" + buf + "\u00B0/400\u00B0";
}

void PuntoBDaDirezione(double EstA, double NordA, const DirezioneLavoro& d, double& EstB, double& NordB)
{
    // A job holding only a stored direction has distance 0, which would put B on top of A and lose
    // the direction. With direction 0 and A at (10, 20), B becomes (11, 20).
    const double dist = d.Distanza < 1e-7 ? 1.0 : d.Distanza;
    EstB = EstA + std::cos(d.Direzione) * dist;
    NordB = NordA + std::sin(d.Direzione) * dist;
}

} // namespace velkor
