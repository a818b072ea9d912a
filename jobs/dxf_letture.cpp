/*
 * Turns DXF, KML and shapefile drawings into "|"-separated text entries. DXF and KML lines are
 * pushed one by one into a parser that keeps its state between calls; ParserDXF hands each entity
 * to a set of callbacks, and the set chosen decides between plain import entries and tracing
 * entries with a name and type prefix. KML rings and shapefile polygons pass through a
 * latitude/longitude to plane conversion and become polyline entries. Polyline numbers go on from
 * the list or counter given by the caller, so drawings can be appended one after another.
 * kMaxVociDisegno bounds what one drawing can add.
 */
#include "jobs/dxf_letture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include <proj.h>
#include <shapefil.h>

#include "jobs/codec_punti.h"
#include "jobs/righe_file.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/text_encoding.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCodePageDisegni = platform::kDefaultAnsiCodePage;

// Strips control characters as well as spaces. The unsigned casts matter: with a signed char,
// UTF-8 bytes would compare below a space and be cut off.
std::string_view spogliaDxf(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// An unreadable number becomes 0 and the entity is kept.
double realeDxf(std::string_view v)
{
    const auto r = platform::parseReal(v);
    return r ? *r : 0.0;
}

// The result has the length of the input, so a position found in it is valid in the original too;
// ParserKML::Riga relies on this.
std::string maiuscoloAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// What the parser hands out, by entity.
struct UsciteDXF {
    // A callback may stay empty: the parser tests each one before calling it.
    std::function<void(double x, double y, double z)> Punto;
    std::function<void(double x1, double y1, double z1, double x2, double y2, double z2)> Linea;
    std::function<void(double x, double y, double z, const std::string& testo)> Testo;
    // Vertices come one at a time; n tells which polyline they belong to.
    std::function<void(double x, double y, double z, int n)> Vertice;
};

// The group code / value pairs of an ASCII DXF, fed one line at a time.
class ParserDXF {
public:
    // The counter is held by reference: it must outlive the parser, and the caller finds the last
    // polyline number in it afterwards. tipoC has an effect only together with tracciamento.
    ParserDXF(bool tracciamento, bool tipoC, int& contatore, UsciteDXF uscite)
        : tracciamento_(tracciamento), tipoC_(tipoC), n_(contatore), out_(std::move(uscite))
    {
    }

    // False once the drawing gave too many entries (then stop reading).
    bool Riga(std::string_view riga, bool ansi)
    {
        // Tested on the raw first line, before it can be taken for a group code; 18 is the length
        // of the marker text.
        if (primaRiga_) {
            primaRiga_ = false;
            if (riga.substr(0, 18) == "AutoCAD Binary DXF") {
                Errore = "binary DXF files cannot be read; save the drawing as ASCII DXF";
                return false;
            }
        }
        riga = spogliaDxf(riga);
        // Lines alternate between code and value. A blank line counts as one of the two, so
        // leaving one out would shift every pair after it. The code is copied because the view may
        // not last until the next call.
        if (!haCodice_) {
            codice_.assign(riga);
            haCodice_ = true;
            return true;
        }
        haCodice_ = false;
        Coppia(codice_, riga, ansi);
        // The entries already handed out stay with the caller; Errore tells that the drawing was
        // cut short.
        if (voci_ > kMaxVociDisegno) {
            Errore = "the drawing holds too many entities; only the first ones were read";
            return false;
        }
        return true;
    }

    // Set whenever Riga returns false, and empty after a reading that ran to its end.
    std::string Errore;

private:
    // Works in two phases: until the ENTITIES section is found the pairs serve only that search;
    // after it, code 0 starts an entity and the other codes fill in its values.
    void Coppia(std::string_view codice, std::string_view valore, bool ansi)
    {
        if (!lettura_) {
            // The pair after "0 / SECTION" carries the section's name. Any other section sends the
            // search on to the next one.
            if (attesaSezione_) {
                attesaSezione_ = false;
                if (valore == "ENTITIES")
                    lettura_ = true;
                return;
            }
            if (codice == "0" && valore == "SECTION")
                attesaSezione_ = true;
            return;
        }
        // An entity's values follow its name, so it can be written only when the next code 0
        // arrives. Memorizza must run before Entita, which replaces the state it depends on.
        if (codice == "0") {
            if (letto_)
                Memorizza();
            letto_ = true;
            Entita(valore);
            return;
        }
        if (codice == "70") {
            const auto f = platform::parseInt64(valore);
            // The lowest bit of code 70 marks a closed polyline: 1 and 129 are odd and closed, 128
            // is not.
            const bool dispari = f && *f > 0 && (*f % 2) == 1;
            // An LWPOLYLINE has a single code 70, so its flag is simply set. For a POLYLINE an
            // even value in a following VERTEX must not clear the flag, which lasts until SEQEND.
            if (stato_ == 5)
                lwChiusa_ = dispari;
            else if (dispari)
                chiusa_ = true;
            return;
        }
        switch (stato_) {
        // For a circle these codes give the centre, so it is treated as a point; the radius is not
        // read.
        case 1:
        case 3:
        case 4:
            if (codice == "10")
                x_ = realeDxf(valore);
            else if (codice == "20")
                y_ = realeDxf(valore);
            else if (codice == "30")
                z_ = realeDxf(valore);
            else if (stato_ == 3 && codice == "1")
                Testo(valore, ansi);
            break;
        case 2:
            if (codice == "10")
                x_ = realeDxf(valore);
            else if (codice == "20")
                y_ = realeDxf(valore);
            else if (codice == "30")
                z_ = realeDxf(valore);
            else if (codice == "11")
                x2_ = realeDxf(valore);
            else if (codice == "21")
                y2_ = realeDxf(valore);
            else if (codice == "31")
                z2_ = realeDxf(valore);
            break;
        case 5:
            // An LWPOLYLINE repeats codes 10 and 20 for each vertex: 10 opens a vertex and 20
            // completes the last one. The list may grow one past the limit, which is enough for
            // Riga to notice the excess once the vertices are written.
            if (codice == "10") {
                if (lw_.size() <= kMaxVociDisegno)
                    lw_.push_back({realeDxf(valore), 0.0});
            } else if (codice == "20") {
                if (!lw_.empty())
                    lw_.back()[1] = realeDxf(valore);
            } else if (codice == "38") {
                // Code 38 is the one elevation shared by all vertices of the LWPOLYLINE.
                z_ = realeDxf(valore);
            }
            break;
        default:
            break;
        }
    }

    void Testo(std::string_view valore, bool ansi)
    {
        std::string dec;
        // Pure ASCII reads the same in either encoding, so only text with high bytes is decoded.
        if (ansi && std::any_of(valore.begin(), valore.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            valore = formato::DecodificaRigaAnsi(valore, kCodePageDisegni, dec);
        valore = spogliaDxf(valore);
        // The limit counts bytes. After a cut, the trailing continuation bytes and then their lead
        // byte go, so a multi-byte character at the end is dropped whole and the text can end up
        // to four bytes short of the limit.
        if (valore.size() > kMaxTestoDXF) {
            valore = valore.substr(0, kMaxTestoDXF);
            // Never cut a UTF-8 character in two.
            while (!valore.empty() && (static_cast<unsigned char>(valore.back()) & 0xC0) == 0x80)
                valore.remove_suffix(1);
            if (!valore.empty() && static_cast<unsigned char>(valore.back()) >= 0xC0)
                valore.remove_suffix(1);
        }
        t_.assign(valore);
    }

    void Entita(std::string_view nome)
    {
        const bool punto = nome == "POINT" || nome == "CIRCLE";
        if (punto) {
            // In type "C" tracing a run of neighbouring points forms one polyline, and only the
            // first of a run raises the number. From 4, POINT, POINT, LINE, POINT gives 5, 5, then
            // 6 for the last point.
            if (tracciamento_ && tipoC_ && !puntoPrima_)
                ++n_;
            stato_ = 1;
        } else if (nome == "LINE") {
            stato_ = 2;
        } else if (nome == "TEXT") {
            stato_ = 3;
        } else if (nome == "VERTEX") {
            stato_ = 4;
        } else if (nome == "POLYLINE") {
            ++n_;
            // State 0 makes the coordinates of the POLYLINE header itself be ignored; the shape
            // comes from the VERTEX entities that follow.
            stato_ = 0;
            inPolilinea_ = true;
        } else if (nome == "SEQEND") {
            // A closed polyline gets its first vertex again at the end, under the same number.
            // Coppia has already stored the last VERTEX by now, so the order is right.
            if (chiusa_ && primo_)
                Vertice((*primo_)[0], (*primo_)[1], (*primo_)[2]);
            chiusa_ = false;
            primo_.reset();
            inPolilinea_ = false;
        } else if (nome == "LWPOLYLINE") {
            ++n_;
            stato_ = 5;
            lw_.clear();
            lwChiusa_ = false;
        } else {
            stato_ = 0;
            // Goes back to searching for a section. letto_ is cleared as well, so the next
            // ENTITIES section does not begin by storing a leftover entity.
            if (tracciamento_ && nome == "ENDSEC")
                lettura_ = false, letto_ = false;
        }
        // Set last, since the test for a new run above needs the value of the previous entity.
        puntoPrima_ = punto;
    }

    void Vertice(double x, double y, double z)
    {
        // Closing vertices count towards the limit too, and so does a vertex that no callback
        // takes.
        ++voci_;
        if (out_.Vertice)
            out_.Vertice(x, y, z, n_);
    }

    void Memorizza()
    {
        switch (stato_) {
        case 1:
            ++voci_;
            // In type "C" tracing the points leave as polyline vertices with the number chosen in
            // Entita.
            if (tracciamento_ && tipoC_) {
                if (out_.Vertice)
                    out_.Vertice(x_, y_, z_, n_);
            } else if (out_.Punto) {
                out_.Punto(x_, y_, z_);
            }
            break;
        case 2:
            ++voci_;
            if (out_.Linea)
                out_.Linea(x_, y_, z_, x2_, y2_, z2_);
            break;
        case 3:
            ++voci_;
            if (out_.Testo)
                out_.Testo(x_, y_, z_, t_);
            // Keeps a following TEXT without code 1 from repeating this text.
            t_.clear();
            break;
        case 4:
            // A VERTEX outside POLYLINE ... SEQEND is dropped. The first one is remembered for
            // closing the polyline at SEQEND.
            if (inPolilinea_) {
                Vertice(x_, y_, z_);
                if (!primo_)
                    primo_ = std::array<double, 3>{x_, y_, z_};
            }
            break;
        case 5:
            // Written together at the end of the entity, when the elevation and the closed flag
            // are known wherever they stood among the codes.
            for (const auto& v : lw_)
                Vertice(v[0], v[1], z_);
            if (lwChiusa_ && !lw_.empty())
                Vertice(lw_.front()[0], lw_.front()[1], z_);
            lw_.clear();
            break;
        default:
            break;
        }
        // A code missing from the next entity then reads as 0 instead of keeping this entity's
        // value.
        x_ = y_ = z_ = x2_ = y2_ = z2_ = 0.0;
    }

    const bool tracciamento_;
    const bool tipoC_;
    int& n_;
    UsciteDXF out_;

    bool primaRiga_ = true;
    bool haCodice_ = false;
    std::string codice_;
    // True while inside the ENTITIES section.
    bool lettura_ = false;
    bool attesaSezione_ = false;
    // True once an entity has been opened, so the first code 0 of the section stores nothing.
    bool letto_ = false;
    // The entity being read: 1 point or circle, 2 line, 3 text, 4 vertex, 5 LWPOLYLINE, 0 anything
    // whose values are skipped.
    int stato_ = 0;
    bool inPolilinea_ = false;
    bool chiusa_ = false;
    bool puntoPrima_ = false;
    std::optional<std::array<double, 3>> primo_;
    std::vector<std::array<double, 2>> lw_;
    bool lwChiusa_ = false;
    double x_ = 0, y_ = 0, z_ = 0, x2_ = 0, y2_ = 0, z2_ = 0;
    std::string t_;
    // Entries produced so far, compared with kMaxVociDisegno after each pair.
    std::size_t voci_ = 0;
};

std::string f3(double v)
{
    return platform::formatFixed(v, 3);
}

// The callbacks keep a reference to l, which must outlive the parser they are given to.
UsciteDXF usciteImportazione(ListeDisegno& l)
{
    UsciteDXF u;
    u.Punto = [&l](double x, double y, double z) { l.Punti.push_back(f3(x) + "|" + f3(y) + "|" + f3(z)); };
    u.Linea = [&l](double x1, double y1, double z1, double x2, double y2, double z2) {
        l.Linee.push_back(f3(x1) + "|" + f3(y1) + "|" + f3(z1) + "|" + f3(x2) + "|" + f3(y2) + "|" + f3(z2));
    };
    // TestoVoceDXF takes the bars out of the text, so the entry splits into exactly four fields.
    u.Testo = [&l](double x, double y, double z, const std::string& t) {
        l.Testi.push_back(f3(x) + "|" + f3(y) + "|" + f3(z) + "|" + TestoVoceDXF(t));
    };
    u.Vertice = [&l](double x, double y, double z, int n) {
        l.Polilinee.push_back(f3(x) + "|" + f3(y) + "|" + f3(z) + "|" + platform::formatInt(n));
    };
    return u;
}

// The last polyline number of a list of "x|y|z|n" entries, 0 when none.
int ultimoNumero(const std::vector<std::string>& polilinee)
{
    if (polilinee.empty())
        return 0;
    const std::string& u = polilinee.back();
    // "1.000|2.000|0.000|7" gives 7. A last field that is not a number gives 0, and numbering
    // starts again from there.
    const auto p = u.rfind('|');
    if (p == std::string::npos)
        return 0;
    return platform::parseInt32(std::string_view(u).substr(p + 1)).value_or(0);
}

// Tells whether the file could be opened, not whether it was read to its end: a callback that
// stops early still gives true.
bool leggiRighe(const fs::path& file, const formato::RigaFile& riga)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    return formato::LeggiRigheFile(file, kCodePageDisegni, riga).Aperto;
}

UsciteDXF usciteTracciamento(VociDXFJob& v, std::string_view disegno, std::string_view tipo)
{
    // Copied into each callback, so disegno and tipo need not outlive this call, while v must. A
    // point reads like "G_1_A_2|A|1.5|2|0".
    const std::string pre = TestoVoceDXF(disegno) + "|" + TestoVoceDXF(tipo) + "|";
    auto xyz = [](double x, double y, double z) {
        return NumeroVoceDXF(x) + "|" + NumeroVoceDXF(y) + "|" + NumeroVoceDXF(z);
    };
    UsciteDXF u;
    u.Punto = [&v, pre, xyz](double x, double y, double z) { v.Punti.push_back(pre + xyz(x, y, z)); };
    u.Linea = [&v, pre, xyz](double x1, double y1, double z1, double x2, double y2, double z2) {
        v.Linee.push_back(pre + xyz(x1, y1, z1) + "|" + xyz(x2, y2, z2));
    };
    u.Testo = [&v, pre, xyz](double x, double y, double z, const std::string& t) {
        v.Testi.push_back(pre + xyz(x, y, z) + "|" + TestoVoceDXF(t));
    };
    u.Vertice = [&v, pre, xyz](double x, double y, double z, int n) {
        v.Polilinee.push_back(pre + xyz(x, y, z) + "|" + platform::formatInt(n));
    };
    return u;
}

// ---- KML

bool iniziaCon(std::string_view s, std::size_t da, std::string_view tag)
{
    // da must not lie past the end of s; the callers pass the position of a "<" just found. A tag
    // cut off by the end of the line does not match.
    return s.substr(da, tag.size()) == tag;
}

// A tag name ends where a name character cannot go on.
bool fineNome(std::string_view s, std::size_t p)
{
    // Keeps "<POLYGON" from matching a longer name such as "<POLYGONS". The end of the line also
    // ends a name.
    return p >= s.size() || s[p] == '>' || s[p] == '/' || s[p] == ' ' || s[p] == '\t';
}

class ParserKML {
public:
    // Numbering goes on from the last polyline in the list. Both references must outlive the
    // parser.
    ParserKML(const GeoInPiano& conv, ListeDisegno& l) : conv_(conv), l_(l), n_(ultimoNumero(l.Polilinee)) {}

    bool Riga(std::string_view riga)
    {
        // Tags are searched in the upper-case copy, so their letter case does not matter, while
        // the text is taken from the original at the same positions.
        const std::string su = maiuscoloAscii(riga);
        std::size_t p = 0;
        while (p < riga.size()) {
            const std::size_t lt = su.find('<', p);
            if (lt == std::string::npos) {
                Testo(riga.substr(p));
                break;
            }
            Testo(riga.substr(p, lt - p));
            const std::size_t gt = su.find('>', lt);
            // A tag without ">" on this line uses up the rest of the line.
            const std::size_t fine = gt == std::string::npos ? su.size() : gt + 1;
            Tag(std::string_view(su), lt);
            p = fine;
        }
        return voci_ <= kMaxVociDisegno;
    }

    // Writes a ring still open when the input ends; it has to be called once after the last line.
    void Fine()
    {
        ChiudiAnello();
    }

private:
    void Tag(std::string_view su, std::size_t lt)
    {
        if (iniziaCon(su, lt, "<POLYGON") && fineNome(su, lt + 8)) {
            ChiudiAnello();
            // An empty "<Polygon/>" has no closing tag, so it must not switch the polygon state
            // on.
            inPoligono_ = su.substr(lt, 10) != "<POLYGON/>";
        } else if (iniziaCon(su, lt, "</POLYGON") && fineNome(su, lt + 9)) {
            ChiudiAnello();
            inPoligono_ = false;
        } else if (iniziaCon(su, lt, "<COORDINATES") && fineNome(su, lt + 12)) {
            ChiudiAnello();
            // Coordinates outside a polygon, such as those of a placemark point or a path, are
            // skipped. Inside one, each coordinates element gets its own polyline number, inner
            // boundaries included.
            if (inPoligono_) {
                inCoordinate_ = true;
                numero_ = ++n_;
            }
        } else if (iniziaCon(su, lt, "</COORDINATES") && fineNome(su, lt + 13)) {
            ChiudiAnello();
        }
    }

    void Testo(std::string_view t)
    {
        if (!inCoordinate_)
            return;
        std::size_t i = 0;
        while (i < t.size()) {
            // Tuples are separated by white space, and the commas inside them are left for Tupla.
            // A ring may run over many lines, as anello_ is kept between calls.
            while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ')
                ++i;
            std::size_t j = i;
            while (j < t.size() && static_cast<unsigned char>(t[j]) > ' ')
                ++j;
            if (j > i)
                Tupla(t.substr(i, j - i));
            i = j;
        }
    }

    void Tupla(std::string_view t)
    {
        std::array<double, 3> v{0.0, 0.0, 0.0};
        int k = 0;
        // KML puts longitude first: "23.5,45.2,80" gives longitude 23.5, latitude 45.2 and height
        // 80. The height may be missing and is then 0; a part that is not a number drops the whole
        // tuple.
        while (k < 3) {
            const std::size_t c = t.find(',');
            const auto r = platform::parseReal(t.substr(0, c));
            if (!r)
                return;
            v[static_cast<std::size_t>(k++)] = *r;
            if (c == std::string_view::npos)
                break;
            t.remove_prefix(c + 1);
        }
        if (k < 2)
            return;
        const double lon = v[0];
        const double lat = v[1];
        if (std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0)
            return;
        double e = 0.0;
        double n = 0.0;
        // The conversion takes latitude first, the reverse of the file's order. A point it cannot
        // convert is left out and the ring goes on without it.
        if (!conv_ || !conv_(lat, lon, e, n) || !std::isfinite(e) || !std::isfinite(n))
            return;
        // Storage stops just past the limit while voci_ counts on, so Riga ends the reading after
        // the current line.
        if (anello_.size() <= kMaxVociDisegno)
            anello_.push_back({e, n, v[2]});
        ++voci_;
    }

    // The ring read so far is written, closed by its first vertex (a
    // closing repeat in the file is not written twice).
    void ChiudiAnello()
    {
        // Does nothing unless a ring is open and holds points, so calling it at each polygon or
        // coordinates tag cannot write a ring twice.
        if (inCoordinate_ && !anello_.empty()) {
            // The ends are compared as they would be written, with three decimals. A, B, C, A
            // loses its last A here and gets it back below, as does A, B, C; both are written as
            // A, B, C, A.
            if (anello_.size() > 1 && f3(anello_.back()[0]) == f3(anello_.front()[0]) &&
                f3(anello_.back()[1]) == f3(anello_.front()[1]))
                anello_.pop_back();
            anello_.push_back(anello_.front());
            for (const auto& v : anello_)
                l_.Polilinee.push_back(f3(v[0]) + "|" + f3(v[1]) + "|" + f3(v[2]) + "|" + platform::formatInt(numero_));
        }
        anello_.clear();
        inCoordinate_ = false;
    }

    const GeoInPiano& conv_;
    ListeDisegno& l_;
    int n_;
    // Fixed when the coordinates element opens; an element without usable points leaves a gap in
    // the numbers.
    int numero_ = 0;
    bool inPoligono_ = false;
    bool inCoordinate_ = false;
    std::vector<std::array<double, 3>> anello_;
    std::size_t voci_ = 0;
};

// ---- shapefiles

struct ChiudiShp {
    // These deleters let the early returns of VKCreaListeSHP release the library's handles.
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct ChiudiOggettoShp {
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
struct ChiudiPj {
    void operator()(PJ* p) const { proj_destroy(p); }
};
struct ChiudiCtx {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};

// The Z and M kinds keep x and y in the same arrays as the plain polygon, so one reading serves
// the three.
bool tipoPoligono(int t)
{
    return t == SHPT_POLYGON || t == SHPT_POLYGONZ || t == SHPT_POLYGONM;
}

} // namespace

std::string NumeroVoceDXF(double v)
{
    if (!std::isfinite(v) || v == 0.0)
        return "0";
    // Up to 15 significant digits without trailing zeros and with a point in any locale: 2.0
    // becomes "2" and 1234567.125 stays as it is. Negative zero and values that are not finite
    // were turned into "0" above.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

std::string TestoVoceDXF(std::string_view text)
{
    std::string t = TestoLibero(text);
    // The bar would otherwise split the entry: "a|b" becomes "a/b".
    std::replace(t.begin(), t.end(), '|', '/');
    return t;
}

bool VKCreaListeDXF(const fs::path& file, ListeDisegno& liste)
{
    int n = ultimoNumero(liste.Polilinee);
    ParserDXF p(false, false, n, usciteImportazione(liste));
    if (!leggiRighe(file, [&p](std::string_view r, bool ansi) { return p.Riga(r, ansi); }))
        return false;
    if (!p.Errore.empty())
        liste.Errore = file.filename().string() + ": " + p.Errore;
    // A drawing cut short still counts as read when the lists hold points, lines or polylines; the
    // message in liste.Errore goes with it.
    return p.Errore.empty() || !liste.Polilinee.empty() || !liste.Linee.empty() || !liste.Punti.empty();
}

// The same reading from text in memory, taken as not ANSI. With no return value, liste.Errore is
// the sign of a failure.
void VKCreaListeDXFTesto(std::string_view testo, ListeDisegno& liste)
{
    int n = ultimoNumero(liste.Polilinee);
    ParserDXF p(false, false, n, usciteImportazione(liste));
    formato::RigheTesto(testo, [&p](std::string_view r) { return p.Riga(r, false); });
    if (!p.Errore.empty())
        liste.Errore = p.Errore;
}

bool LeggiDXFTracciamento(const fs::path& file, std::string_view disegno, std::string_view tipo, int& contatore,
                          VociDXFJob& voci, std::string* errore)
{
    // contatore goes straight to the parser, so the caller's number moves on even when the reading
    // ends in an error. voci likewise keeps what was read before it.
    ParserDXF p(true, tipo == "C", contatore, usciteTracciamento(voci, disegno, tipo));
    if (!leggiRighe(file, [&p](std::string_view r, bool ansi) { return p.Riga(r, ansi); }))
        return false;
    if (errore)
        *errore = p.Errore;
    return p.Errore.empty();
}

void LeggiDXFTracciamentoTesto(std::string_view testo, std::string_view disegno, std::string_view tipo,
                               int& contatore, VociDXFJob& voci)
{
    ParserDXF p(true, tipo == "C", contatore, usciteTracciamento(voci, disegno, tipo));
    formato::RigheTesto(testo, [&p](std::string_view r) { return p.Riga(r, false); });
}

bool VKCreaListeKML(const fs::path& file, const GeoInPiano& conv, ListeDisegno& liste)
{
    ParserKML p(conv, liste);
    std::string dec;
    const bool ok = leggiRighe(file, [&](std::string_view r, bool ansi) {
        if (ansi && std::any_of(r.begin(), r.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            r = formato::DecodificaRigaAnsi(r, kCodePageDisegni, dec);
        return p.Riga(r);
    });
    // Needed after a reading that stopped at the limit as well, so that the ring in progress is
    // closed and written.
    p.Fine();
    return ok;
}

void VKCreaListeKMLTesto(std::string_view testo, const GeoInPiano& conv, ListeDisegno& liste)
{
    ParserKML p(conv, liste);
    formato::RigheTesto(testo, [&p](std::string_view r) { return p.Riga(r); });
    p.Fine();
}

bool VKCreaListeSHP(const fs::path& dirDXF, std::string_view nome, const GeoInPiano& conv, ListeDisegno& liste)
{
    const std::string su = maiuscoloAscii(nome);
    if (su.size() <= 4 || su.substr(su.size() - 4) != ".SHP")
        return false;
    // "campo.shp" gives "campo", which names both the subfolder and the files in it:
    // campo/campo.SHP, .SHX and .DBF.
    const std::string base(nome.substr(0, nome.size() - 4));
    const auto cartella = platform::findFileIgnoringCase(dirDXF, base);
    if (!cartella)
        return false;
    const auto shp = platform::findFileIgnoringCase(*cartella, base + ".SHP");
    const auto shx = platform::findFileIgnoringCase(*cartella, base + ".SHX");
    const auto dbf = platform::findFileIgnoringCase(*cartella, base + ".DBF");
    // The .DBF has to be there although no attribute is read from it here.
    if (!shp || !shx || !dbf)
        return false;
    std::unique_ptr<SHPInfo, ChiudiShp> h(SHPOpen(shp->string().c_str(), "rb"));
    if (!h) {
        liste.Errore = std::string(nome) + ": the shapefile cannot be read";
        return false;
    }
    int entita = 0;
    int tipo = 0;
    SHPGetInfo(h.get(), &entita, &tipo, nullptr, nullptr);

    // The coordinate system.
    std::unique_ptr<PJ_CONTEXT, ChiudiCtx> ctx;
    // Declared after ctx and therefore destroyed before it: a PROJ object must not outlive its
    // context.
    std::unique_ptr<PJ, ChiudiPj> trasf;
    const auto prj = platform::findFileIgnoringCase(*cartella, base + ".PRJ");
    if (prj) {
        const auto wkt = platform::readFileBytes(*prj);
        ctx.reset(proj_context_create());
        proj_context_use_proj4_init_rules(ctx.get(), 0);
        std::unique_ptr<PJ, ChiudiPj> src;
        // A file that cannot be read, or one of 64 KB or more, leaves src empty and is reported
        // like an unknown system.
        if (wkt && wkt->size() < 65536)
            src.reset(proj_create(ctx.get(), wkt->c_str()));
        if (!src) {
            liste.Errore = std::string(nome) + ": the coordinate system of " + prj->filename().string() +
                           " is not known; the drawing was not imported";
            return false;
        }
        std::unique_ptr<PJ, ChiudiPj> dst(proj_create(ctx.get(), "EPSG:4326"));
        std::unique_ptr<PJ, ChiudiPj> t(dst ? proj_create_crs_to_crs_from_pj(ctx.get(), src.get(), dst.get(), nullptr, nullptr) : nullptr);
        // EPSG:4326 is defined with latitude first. The normalised transformation gives longitude
        // in x and latitude in y, which the loop below relies on.
        if (t)
            trasf.reset(proj_normalize_for_visualization(ctx.get(), t.get()));
        if (!trasf) {
            liste.Errore = std::string(nome) + ": the coordinate system of " + prj->filename().string() +
                           " cannot be converted; the drawing was not imported";
            return false;
        }
        const char* nomeCrs = proj_get_name(src.get());
        liste.Avviso = std::string(nome) + ": converted from " + (nomeCrs ? nomeCrs : "its coordinate system");
    } else {
        // Without a .prj only plainly geographic coordinates are taken.
        double minimi[4] = {0, 0, 0, 0};
        double massimi[4] = {0, 0, 0, 0};
        SHPGetInfo(h.get(), nullptr, nullptr, minimi, massimi);
        // Bounds such as x 500000 to 500900 cannot be degrees and refuse the file. An empty
        // shapefile has no bounds to judge and passes.
        const bool gradi = entita == 0 || (std::fabs(minimi[0]) <= 180.0 && std::fabs(massimi[0]) <= 180.0 &&
                                          std::fabs(minimi[1]) <= 90.0 && std::fabs(massimi[1]) <= 90.0);
        if (!gradi) {
            liste.Errore = std::string(nome) + ": no .prj file and the coordinates are not degrees; the drawing was not imported";
            return false;
        }
    }
    // Other shape types count as read but add nothing. This comes after the coordinate system
    // check, so a file with an unknown system is refused whatever its type.
    if (!tipoPoligono(tipo))
        return true;

    int prossimo = ultimoNumero(liste.Polilinee) + 1;
    const int inizio = prossimo - 1;
    std::size_t voci = 0;
    // Collected apart, so a refusal half way leaves liste.Polilinee as it was.
    std::vector<std::string> nuove;
    for (int p = 0; p < entita; ++p) {
        std::unique_ptr<SHPObject, ChiudiOggettoShp> o(SHPReadObject(h.get(), p));
        if (!o || !tipoPoligono(o->nSHPType) || o->nVertices <= 0)
            continue;
        // Ties the number to the record's place where it can: after an empty list, record 2 gets
        // at least 3 even if records 0 and 1 were skipped. Extra parts of earlier records push it
        // higher, and max keeps numbers from being used twice.
        prossimo = std::max(prossimo, inizio + p + 1);
        const int parti = std::max(o->nParts, 1);
        for (int k = 0; k < parti; ++k) {
            // Part offsets come from the file, so they are clamped to the vertex array before use
            // as indexes. An object without parts is read as one part with all its vertices.
            const int da = o->nParts > 0 ? std::clamp(o->panPartStart[k], 0, o->nVertices) : 0;
            const int a = (o->nParts > 0 && k + 1 < o->nParts) ? std::clamp(o->panPartStart[k + 1], da, o->nVertices)
                                                              : o->nVertices;
            if (a <= da)
                continue;
            const int numero = prossimo++;
            for (int i = da; i < a; ++i) {
                double x = o->padfX[i];
                double y = o->padfY[i];
                const double z = o->padfZ ? o->padfZ[i] : 0.0;
                double lat = y;
                double lon = x;
                if (trasf) {
                    PJ_COORD c = proj_coord(x, y, 0, 0);
                    c = proj_trans(trasf.get(), PJ_FWD, c);
                    lon = c.xy.x;
                    lat = c.xy.y;
                }
                // conv writes the plane coordinates back into x and y. One point that fails
                // refuses the whole drawing, since leaving it out would change the polygon's
                // shape.
                if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0 ||
                    !conv || !conv(lat, lon, x, y)) {
                    liste.Errore = std::string(nome) + ": a point cannot be converted; the drawing was not imported";
                    return false;
                }
                if (++voci > kMaxVociDisegno) {
                    liste.Errore = std::string(nome) + ": the drawing holds too many points";
                    return false;
                }
                nuove.push_back(f3(x) + "|" + f3(y) + "|" + f3(z) + "|" + platform::formatInt(numero));
            }
        }
    }
    liste.Polilinee.insert(liste.Polilinee.end(), nuove.begin(), nuove.end());
    return true;
}

} // namespace velkor
