/*
 * Loads drawings from one folder into a job: as DXF list entries, as map objects or as reference
 * passes. A chosen name goes through fileDisegno or an equivalent name check, the readers of
 * jobs/dxf_letture.h turn the file into "|"-separated text entries, and plane DXF coordinates are
 * compared with the job's zone before anything is stored. Tracing drawings enter through
 * VKAggiungiDatiDXF, which calls VKElaboraDatiDXF by name order; each one continues the polyline
 * numbers of the entries already in the job. Refusals and notices reach the operator through dire.
 */
#include "jobs/dxf_lavoro.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/lavoro.h"
#include "core/view_porta.h"
#include "guidance/bersaglio_pali.h"
#include "guidance/salva_punto.h"
#include "jobs/codec_punti.h"
#include "jobs/righe_file.h"
#include "platform/file_system.h"
#include "platform/numbers.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

// Keeps empty fields, so "a||b" gives three and an empty string gives one; front() and f[0]
// therefore exist on any result. The fields are views into s, which must outlive them.
std::vector<std::string_view> campiDxf(std::string_view s, char sep)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (true) {
        const std::size_t p = s.find(sep, i);
        out.push_back(s.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i));
        if (p == std::string_view::npos)
            break;
        i = p + 1;
    }
    return out;
}

// Changes the bytes a to z alone, so the result does not depend on the locale and UTF-8 letters
// pass through unaltered.
std::string maiuscoleDxf(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool vuotoOBianco(std::string_view s)
{
    for (char c : s)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// A field that is not a number reads as 0. In the UTM zone check an easting of 0 lies below 100
// km, so such an entry gets the drawing refused.
double numeroCampo(std::string_view s)
{
    return platform::parseReal(s).value_or(0.0);
}

// The extension: the second "."-separated field, upper case.
std::string estensioneDxf(std::string_view nome)
{
    // A name without a dot gives an empty extension, which the callers ignore like an unknown one;
    // "campo.nord.dxf" gives "NORD".
    const auto f = campiDxf(nome, '.');
    return f.size() > 1 ? maiuscoleDxf(f[1]) : std::string();
}

// A file of the DXF folder by a relative name; nullopt when the name would
// leave the folder or there is no such file.
std::optional<fs::path> fileDisegno(const ContestoDisegni& c, std::string_view nome)
{
    if (c.DirDXF.empty() || !platform::isPlainFileName(nome))
        return std::nullopt;
    return platform::findFileIgnoringCase(c.DirDXF, nome);
}

// Rebuilds both flags from the "name|type" entries, so it has to run after DXFDrawList changes.
// Type "B" sets neither flag.
void ricalcolaFlag(TWork& w)
{
    bool a = false;
    bool strade = false;
    for (const std::string& d : w.DXFDrawList) {
        const auto f = campiDxf(d, '|');
        if (f.size() > 1 && f[1] == "A")
            a = true;
        if (f.size() > 1 && f[1] == "C")
            strade = true;
    }
    w.DXFTracciamento = a ? 1 : 0;
    w.DXFStrade = strade ? 1 : 0;
}

// A traced piece (.TRK): key=value lines whatever their section.
void leggiPezzo(TWork& w, const fs::path& file, int& contatore)
{
    // The job's own points in the text form of a PT value: a traced point is left out when its
    // text is identical. The set is not extended while reading, so repeats inside the file are
    // kept.
    std::unordered_set<std::string> registrati;
    for (const TPunti& p : w.LPunti)
        registrati.insert(Punto2Stringa(p));
    std::string ultimoCampo6;
    // Makes the first polyline line open a new number even when its field 6 is empty, as
    // ultimoCampo6 is at the start.
    bool primo = true;
    std::string dec;
    formato::LeggiRigheFile(file, platform::kDefaultAnsiCodePage, [&](std::string_view riga, bool ansi) {
        if (ansi)
            riga = formato::DecodificaRigaAnsi(riga, platform::kDefaultAnsiCodePage, dec);
        const std::size_t uguale = riga.find('=');
        if (uguale == std::string_view::npos)
            return true;
        const std::string chiave = maiuscoleDxf(riga.substr(0, uguale));
        const std::string_view valore = riga.substr(uguale + 1);
        if (chiave == "PT") {
            if (!registrati.contains(std::string(valore)))
                w.DXFTraccList.emplace_back(valore);
        } else if (chiave == "LINE") {
            w.DXFLineList.emplace_back(valore);
        } else if (chiave == "POINT") {
            w.DXFPointList.emplace_back(valore);
        } else if (chiave == "TEXT") {
            w.DXFTextList.emplace_back(valore);
        } else if (chiave == "POLYLINE") {
            auto f = campiDxf(valore, '|');
            if (f.size() < 6)
                return true;
            // Neighbouring lines with the same field 6 form one polyline. With contatore at 7, the
            // values 1, 1, 2 become 8, 8, 9; a value that comes back later opens a further number.
            if (primo || f[5] != ultimoCampo6)
                ++contatore;
            primo = false;
            ultimoCampo6.assign(f[5]);
            std::string voce;
            for (std::size_t i = 0; i < f.size(); ++i) {
                if (i)
                    voce += '|';
                // Field 6 alone is replaced; the rest, extra fields included, is copied as it
                // stands.
                voce += i == 5 ? platform::formatInt(contatore) : std::string(f[i]);
            }
            w.DXFVertexPolylineList.push_back(std::move(voce));
        }
        // False ends the reading. The sizes include what the job held before this file, so the
        // limit bounds the job's lists and not the single piece.
        return w.DXFVertexPolylineList.size() + w.DXFTraccList.size() <= 4 * kMaxVociDisegno;
    });
}

// Empty text means there is nothing to tell, so callers can pass an error or notice without
// testing it first.
void dire(const ContestoDisegni& c, const std::string& testo)
{
    if (!testo.empty() && c.Messaggio)
        c.Messaggio(testo);
}

} // namespace

bool CorreggiListaDXF(std::string_view nome)
{
    // The bar separates the fields of the stored entries, so a name holding one would shift them.
    // The section sign is looked for both as UTF-8 and as a single ANSI byte.
    if (nome.find('|') != std::string_view::npos || nome.find("\xC2\xA7") != std::string_view::npos ||
        nome.find('\xA7') != std::string_view::npos)
        return false;
    const auto punti = campiDxf(nome, '.');
    if (punti.size() != 2)
        return false;
    // "G1_12_A_3.dxf" gives G1, 12, A, 3 and passes; "G1_12_A.dxf" gives three fields and fails.
    const auto f = campiDxf(punti[0], '_');
    if (f.size() != 4)
        return false;
    for (std::string_view x : f)
        if (vuotoOBianco(x))
            return false;
    const std::string ext = maiuscoleDxf(punti[1]);
    // The type letter must be upper case, unlike the extension, because VKElaboraDatiDXF and
    // ricalcolaFlag compare it exactly.
    if (f[2] == "A" || f[2] == "C")
        return ext == "DXF";
    if (f[2] == "B")
        return ext == "TRK";
    return false;
}

namespace {

// The tracing entries carry "name|type|" before their coordinates: the
// zone check reads them without it.
std::string tracciamentoFuoriZona(const VociDXFJob& v, std::string_view disegno, std::string_view tipo, int sistema)
{
    if (sistema < 0)
        return {};
    // The length is taken after TestoVoceDXF, since usciteTracciamento writes the prefix in that
    // form. When the text is unchanged, "G_1_A_2" with type "A" gives 7 + 1 + 2 = 10 characters
    // before the East value.
    const std::size_t prefisso = TestoVoceDXF(disegno).size() + TestoVoceDXF(tipo).size() + 2;
    ListeDisegno l;
    auto senza = [prefisso](const std::vector<std::string>& da, std::vector<std::string>& a) {
        a.reserve(da.size());
        // An entry with nothing after its prefix becomes empty, and DisegnoFuoriZona passes over
        // it for want of two fields.
        for (const std::string& s : da)
            a.push_back(s.size() > prefisso ? s.substr(prefisso) : std::string());
    };
    senza(v.Punti, l.Punti);
    senza(v.Linee, l.Linee);
    senza(v.Polilinee, l.Polilinee);
    senza(v.Testi, l.Testi);
    return DisegnoFuoriZona(l, sistema);
}

} // namespace

bool VKElaboraDatiDXF(TWork& w, std::string_view disegno, const ContestoDisegni& c)
{
    // ricalcolaFlag writes 0 or 1 into DXFTracciamento, so going on here would wipe out the 2 that
    // marks a running trace.
    if (w.DXFTracciamento == 2 || w.Fase == 3)
        return false;
    const auto f = campiDxf(disegno, '_');
    const std::string tipo = f.size() > 2 ? std::string(f[2]) : std::string();
    const auto file = fileDisegno(c, std::string(disegno) + (tipo == "B" ? ".TRK" : ".DXF"));
    if (!file)
        return false;
    // The closing bar makes the comparison cover the whole name: "G_1_A_1" is not taken for
    // "G_1_A_12".
    const std::string pre = TestoVoceDXF(disegno) + "|";
    for (const std::string& d : w.DXFDrawList)
        if (d.starts_with(pre))
            return false;
    // Entered before the reading; the refusal below takes it out again with pop_back, so nothing
    // else may be appended to this list in between.
    w.DXFDrawList.push_back(pre + TestoVoceDXF(tipo));
    int contatore = 0;
    // Field 6 of a stored vertex (name|type|x|y|z|n) is its polyline number. Counting on from the
    // last one keeps this drawing's polylines apart from the previous drawing's.
    if (!w.DXFVertexPolylineList.empty()) {
        const auto u = campiDxf(w.DXFVertexPolylineList.back(), '|');
        if (u.size() > 5)
            contatore = platform::parseInt32(u[5]).value_or(0);
    }
    if (tipo == "B") {
        leggiPezzo(w, *file, contatore);
    } else {
        // Read into a separate set of lists, so that a refused drawing needs no undoing in the
        // job. An error part way is told to the operator, but the entries read before it are still
        // used.
        VociDXFJob v;
        std::string errore;
        LeggiDXFTracciamento(*file, disegno, tipo, contatore, v, &errore);
        dire(c, errore.empty() ? std::string() : std::string(disegno) + ": " + errore);
        // The drawing's own coordinates are checked against the job's zone
        // as an imported one is; a refused drawing leaves nothing behind.
        if (const std::string fuori = tracciamentoFuoriZona(v, disegno, tipo, c.Sistema); !fuori.empty()) {
            dire(c, std::string(disegno) + ": " + fuori);
            w.DXFDrawList.pop_back();
            return false;
        }
        // Moves the strings out of v, which must not be read afterwards.
        auto accoda = [](std::vector<std::string>& a, std::vector<std::string>& b) {
            a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
        };
        accoda(w.DXFPointList, v.Punti);
        accoda(w.DXFLineList, v.Linee);
        accoda(w.DXFVertexPolylineList, v.Polilinee);
        accoda(w.DXFTextList, v.Testi);
    }
    ricalcolaFlag(w);
    return true;
}

void VKAggiungiDatiDXF(TWork& w, const ContestoDisegni& c)
{
    std::error_code ec;
    if (c.DirDXF.empty() || !fs::is_directory(c.DirDXF, ec))
        return;
    // The group is compared in any letter case: a job "campo1_x" takes the drawings starting with
    // "CAMPO1_".
    const std::string gruppo = maiuscoleDxf(campiDxf(w.Nome, '_').front());
    std::vector<std::string> nomi;
    // The error-code forms do not throw on a file system error: a failure ends the scan, and the
    // names gathered so far are still loaded.
    for (fs::directory_iterator it(c.DirDXF, ec), fine; !ec && it != fine; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        const std::size_t punto = nome.find('.');
        if (punto == 0 || punto == std::string::npos || !CorreggiListaDXF(nome))
            continue;
        if (maiuscoleDxf(campiDxf(nome, '_').front()) != gruppo)
            continue;
        // The extension is dropped because VKElaboraDatiDXF adds it again from the type field.
        nomi.push_back(nome.substr(0, punto));
    }
    // The folder's own order differs between file systems: by name.
    std::sort(nomi.begin(), nomi.end());
    // This order also decides the polyline numbers. Names compare as text, so "G_10_A_1" comes
    // before "G_2_A_1". A drawing that returns false does not stop the ones after it.
    for (const std::string& n : nomi)
        VKElaboraDatiDXF(w, n, c);
}

bool DentroZonaPiana(int sistema, double est, double nord)
{
    if (!std::isfinite(est) || !std::isfinite(nord))
        return false;
    constexpr double kNordMax = 10'000'000.0;
    // The limits themselves count as inside. E 50000, N 5000000 is refused here but accepted by
    // the wider test below.
    if (sistema == 0)
        return est >= 100'000.0 && est <= 900'000.0 && nord >= 0.0 && nord <= kNordMax;
    return est >= 0.0 && est <= kNordMax && nord >= 0.0 && nord <= kNordMax;
}

std::string DisegnoFuoriZona(const ListeDisegno& l, int sistema)
{
    if (sistema < 0)
        return {};
    // Each entry starts with East|North; a line has a second point at 3|4.
    auto fuori = [sistema](const std::string& voce, bool linea) -> std::string {
        const auto f = campiDxf(voce, '|');
        // Index 0 is tested, and for lines index 3 too: in "e1|n1|h1|e2|n2|h2" these are the pairs
        // 0,1 and 3,4. Entries too short for a pair are passed over.
        for (std::size_t i = 0; i + 1 < f.size() && i <= (linea ? 3u : 0u); i += 3) {
            const double e = numeroCampo(f[i]), n = numeroCampo(f[i + 1]);
            if (!DentroZonaPiana(sistema, e, n))
                return "The drawing lies outside the coordinate zone of the job (E " + platform::formatFixed(e, 1) +
                       ", N " + platform::formatFixed(n, 1) + "): not loaded";
        }
        return {};
    };
    // The first point outside ends the search, so a single stray vertex refuses the whole drawing.
    for (const auto* lista : {&l.Punti, &l.Testi, &l.Polilinee})
        for (const std::string& v : *lista)
            if (std::string t = fuori(v, false); !t.empty())
                return t;
    for (const std::string& v : l.Linee)
        if (std::string t = fuori(v, true); !t.empty())
            return t;
    return {};
}

void VKCaricaContornoDXF(TWork& w, std::string_view nome, const ContestoDisegni& c)
{
    const std::string ext = estensioneDxf(nome);
    ListeDisegno l;
    if (ext == "DXF") {
        if (const auto f = fileDisegno(c, nome))
            VKCreaListeDXF(*f, l);
    } else if (ext == "KML") {
        if (const auto f = fileDisegno(c, nome))
            VKCreaListeKML(*f, c.Conv, l);
    } else if (ext == "SHP") {
        // Gets the folder and the name apart because the shapefile's parts lie in a subfolder
        // named after it.
        if (!c.DirDXF.empty() && platform::isPlainFileName(nome))
            VKCreaListeSHP(c.DirDXF, nome, c.Conv, l);
    } else {
        return;
    }
    // Told before the zone check, so a conversion notice can be followed by a refusal.
    dire(c, l.Errore);
    dire(c, l.Avviso);
    // Plane coordinates from the file as they stand (DXF, or a shapefile's
    // that are not degrees) are checked against the job's zone.
    if (ext != "KML")
        if (const std::string fuori = DisegnoFuoriZona(l, c.Sistema); !fuori.empty()) {
            dire(c, fuori);
            return;
        }
    // The two empty fields stand where tracing entries carry name and type, so the coordinates
    // begin at field 3 in both kinds of entry. This branch does not need Vista.
    if (w.Modalita == 7) {
        auto metti = [](std::vector<std::string>& a, const std::vector<std::string>& b) {
            for (const std::string& s : b)
                a.push_back("||" + s);
        };
        metti(w.DXFPointList, l.Punti);
        metti(w.DXFLineList, l.Linee);
        metti(w.DXFTextList, l.Testi);
        metti(w.DXFVertexPolylineList, l.Polilinee);
        return;
    }
    if (!c.Vista)
        return;
    CElemVK& el = c.Vista->VKElGr;
    // The list builders write at least three fields per point, which is why f[0] to f[2] are read
    // without a size test; the same holds for the six fields of a line.
    for (const std::string& p : l.Punti) {
        const auto f = campiDxf(p, '|');
        el.AddObjPoint("DXF_POINT", numeroCampo(f[0]), numeroCampo(f[1]), numeroCampo(f[2]), c.SpessLinea, 0, 0, 255);
    }
    for (const std::string& p : l.Linee) {
        const auto f = campiDxf(p, '|');
        el.AddObjLine("DXF_LINE", numeroCampo(f[0]), numeroCampo(f[1]), numeroCampo(f[2]), numeroCampo(f[3]),
                      numeroCampo(f[4]), numeroCampo(f[5]), c.SpessLinea, 0, 0, 255);
    }
    for (const std::string& p : l.Testi) {
        const auto f = campiDxf(p, '|');
        el.AddObj("DXF_TEXT", numeroCampo(f[0]), numeroCampo(f[1]), numeroCampo(f[2]), c.Direzione, 1, 1, 0, 0, 0,
                  f.size() > 3 ? f[3] : std::string_view());
    }
    // Vertices go over one at a time with their polyline number from f[3]. The readers write four
    // fields, so the last argument is empty for their entries.
    for (const std::string& p : l.Polilinee) {
        const auto f = campiDxf(p, '|');
        el.AddPolygonPoint(platform::parseInt32(f[3]).value_or(0), numeroCampo(f[0]), numeroCampo(f[1]),
                           numeroCampo(f[2]), f.size() > 4 ? f[4] : std::string_view());
    }
}

namespace {

// Zero East and North mean "not set"; the height is not looked at.
bool nonImpostato(const TPunti& p)
{
    return std::fabs(p.Est) < 1e-7 && std::fabs(p.Nord) < 1e-7;
}

bool modoPaliDxf(const TWork& w) { return w.Modalita == 6 || w.Modalita == 8; }

// A and B are filled independently, each by the first pass that finds it unset, and later passes
// leave them alone. The heights go to those two points; VKSalvaFila receives plane coordinates.
void salvaFilaRiferimento(TWork& w, std::int32_t num, double ae, double an, double ah, double be, double bn, double bh)
{
    if (nonImpostato(w.ModPtA)) {
        w.ModPtA.Est = ae;
        w.ModPtA.Nord = an;
        w.ModPtA.Quota = ah;
    }
    if (nonImpostato(w.ModPtB)) {
        w.ModPtB.Est = be;
        w.ModPtB.Nord = bn;
        w.ModPtB.Quota = bh;
    }
    VKSalvaFila(w, num, 0, 0, 0, ae, an, be, bn);
}

} // namespace

void VKCaricaLineeDXF(TWork& w, std::string_view nome, const ContestoDisegni& c)
{
    const std::string ext = estensioneDxf(nome);
    if (ext == "VKW") {
        VKCaricaLineeVKW(w, nome, c);
        return;
    }
    if (ext != "DXF")
        return;
    ListeDisegno l;
    if (const auto f = fileDisegno(c, nome))
        VKCreaListeDXF(*f, l);
    dire(c, l.Errore);
    // Checked before the first pass is saved, so a refused drawing leaves the job's passes and its
    // A and B as they were.
    if (const std::string fuori = DisegnoFuoriZona(l, c.Sistema); !fuori.empty()) {
        dire(c, fuori);
        return;
    }
    std::int32_t num = 0;
    for (const std::string& s : l.Linee) {
        const auto f = campiDxf(s, '|');
        salvaFilaRiferimento(w, ++num, numeroCampo(f[0]), numeroCampo(f[1]), numeroCampo(f[2]), numeroCampo(f[3]),
                             numeroCampo(f[4]), numeroCampo(f[5]));
    }
    // In the pile-row modes the drawing's points are the piles of row 0,
    // numbered in file order and kept in it.
    if (modoPaliDxf(w)) {
        // Runs after the lines because each pile is added with w.ModPtA, which the first line may
        // just have set.
        std::int32_t palo = 0;
        for (const std::string& s : l.Punti) {
            const auto f = campiDxf(s, '|');
            if (f.size() < 2)
                continue;
            VKModPiantaPaliAggiungiPalo(w.LstPPali, 0, ++palo, false, numeroCampo(f[0]), numeroCampo(f[1]),
                                        f.size() > 2 ? numeroCampo(f[2]) : 0.0, w.ModPtA);
        }
    }
}

// Follows the recorded points as a chain: a start note opens a pass, a point without a note ends
// it and begins the next, an end note closes the chain. Start, p1, p2, end gives three passes:
// start-p1, p1-p2 and p2-end.
void VKCaricaLineeVKW(TWork& w, std::string_view nome, const ContestoDisegni& c)
{
    const auto file = fileDisegno(c, nome);
    if (!file)
        return;
    const std::string sep = std::string(kSepPunto);
    // These two flags take in the first [POINTS] block: the first line in it that is not a PT ends
    // it, and finePunti keeps a later block from reopening it.
    bool inPunti = false;
    bool finePunti = false;
    bool haInizio = false;
    double se = 0, sn = 0, sh = 0;
    std::int32_t num = 0;
    std::string dec;
    // In the pile-row modes the B end of line N is pile N of row N.
    const bool pali = modoPaliDxf(w);
    auto paloFila = [&w, pali](std::int32_t n, double e, double nn, double h) {
        if (pali)
            VKModPiantaPaliAggiungiPalo(w.LstPPali, n, n, false, e, nn, h, w.ModPtA);
    };
    // Splits v at the separator, which may be longer than one byte, and reads three numbers from
    // field da on; missing ones become 0. The returned views point into v.
    auto punto3 = [&sep](std::string_view v, std::size_t da, double& e, double& n, double& h) {
        std::vector<std::string_view> f;
        std::size_t i = 0;
        while (true) {
            const std::size_t p = v.find(sep, i);
            f.push_back(v.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i));
            if (p == std::string_view::npos)
                break;
            i = p + sep.size();
        }
        e = f.size() > da ? numeroCampo(f[da]) : 0.0;
        n = f.size() > da + 1 ? numeroCampo(f[da + 1]) : 0.0;
        h = f.size() > da + 2 ? numeroCampo(f[da + 2]) : 0.0;
        return f;
    };
    formato::LeggiRigheFile(*file, platform::kDefaultAnsiCodePage, [&](std::string_view riga, bool ansi) {
        if (ansi)
            riga = formato::DecodificaRigaAnsi(riga, platform::kDefaultAnsiCodePage, dec);
        const std::size_t uguale = riga.find('=');
        // Without "=" the whole line becomes the key, which is how the section title "[POINTS]"
        // can be matched.
        const std::string chiave = maiuscoleDxf(riga.substr(0, uguale));
        const std::string_view valore = uguale == std::string_view::npos ? std::string_view() : riga.substr(uguale + 1);
        // Accepted anywhere in the file. Values set before the track keep its first pass from
        // filling A and B.
        if (chiave == "MODPTA" || chiave == "MODPTB") {
            double e, n, h;
            punto3(valore, 0, e, n, h);
            TPunti& p = chiave == "MODPTA" ? w.ModPtA : w.ModPtB;
            p.Est = e;
            p.Nord = n;
            p.Quota = h;
            return true;
        }
        if (chiave == "[POINTS]") {
            inPunti = !finePunti;
            return true;
        }
        if (!inPunti)
            return true;
        if (chiave != "PT") {
            inPunti = false;
            finePunti = true;
            return true;
        }
        double e, n, h;
        const auto f = punto3(valore, 0, e, n, h);
        const std::string_view nota = f.size() > 4 ? f[4] : std::string_view();
        if (nota.find("PASS_START") != std::string_view::npos || nota.find("PASS_HOOKTRY_AUTO") != std::string_view::npos) {
            se = e, sn = n, sh = h;
            // A start at zero coordinates counts as no position: the points after it give no pass
            // until a valid start comes.
            haInizio = !(std::fabs(e) < 1e-7 && std::fabs(n) < 1e-7);
        } else if (haInizio && nota.find("PASS_END") != std::string_view::npos) {
            salvaFilaRiferimento(w, ++num, se, sn, sh, e, n, h);
            paloFila(num, e, n, h);
            // Points after the end note are skipped until another start, so separate passes are
            // not joined.
            haInizio = false;
        } else if (haInizio && nota.empty()) {
            salvaFilaRiferimento(w, ++num, se, sn, sh, e, n, h);
            paloFila(num, e, n, h);
            se = e, sn = n, sh = h;
        }
        return num < 1'000'000;
    });
}

} // namespace velkor
