#include "jobs/kml_lavoro.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "core/stringhe.h"
#include "jobs/codec_punti.h"
#include "jobs/formato_file.h"
#include "jobs/numeri_file.h"
#include "jobs/righe_file.h"
#include "jobs/uscita_file.h"
#include "platform/file_system.h"

namespace velkor {

namespace {

constexpr double kNessunaCoord = 1e-7;

// The "%.3f" East,North text that names a placemark and keys the matching.
void chiaveEN(std::string& out, double est, double nord)
{
    formato::accodaReale(out, est, 3);
    out += ',';
    formato::accodaReale(out, nord, 3);
}

} // namespace

ConversioneKml ConversioneDaStato(const TClassDatum* datum, std::int32_t gpsSistema, std::int32_t gpsZona,
                                  std::int32_t fusoGnss, double latitudineGnss)
{
    ConversioneKml c;
    c.Datum = datum;
    c.GPSSistema = gpsSistema;
    c.Zona = gpsSistema == SistemaUTM ? fusoGnss : gpsZona;
    c.Emisfero = latitudineGnss < 0.0 ? Hemisphere::South : Hemisphere::North;
    return c;
}

bool CoordinateKml(const TPunti& p, const TBaseInfo& base, const ConversioneKml& conv, double& lat, double& lon,
                   double& quota)
{
    if (!std::isfinite(p.Lat) || !std::isfinite(p.Lon))
        return false;
    if (std::fabs(p.Lat) >= kNessunaCoord || std::fabs(p.Lon) >= kNessunaCoord) {
        lat = p.Lat;
        lon = p.Lon;
        quota = p.Quota;
        return true;
    }
    if (conv.Datum == nullptr)
        return false;
    if (conv.GPSSistema == SistemaUTM && conv.Zona == 0)
        return false;
    double est = p.Est;
    double nord = p.Nord;
    if (base.Attiva) {
        est += base.Est;
        nord += base.Nord;
    }
    PlaneFrame frame;
    frame.Sistema = conv.GPSSistema;
    frame.Zona = conv.Zona;
    frame.emisfero = conv.Emisfero;
    double q = p.Quota;
    double la = 0.0;
    double lo = 0.0;
    if (conv.Datum->Piane2Geografiche(est, nord, q, frame, la, lo) != DatumStatus::Ok)
        return false;
    la *= 180.0 / std::numbers::pi;
    lo *= 180.0 / std::numbers::pi;
    if (!std::isfinite(la) || !std::isfinite(lo) || !std::isfinite(q))
        return false;
    // A conversion that gives exactly nothing is no position (the systems
    // that cannot convert answer zeros); a small value is a real place
    // near the equator or the Greenwich meridian.
    if (la == 0.0 && lo == 0.0)
        return false;
    lat = la;
    lon = lo;
    quota = q;
    return true;
}

namespace {

void scriviKml(formato::UscitaFile& out, const TWork& job, const ConversioneKml& conv, const VisitaPunti& punti)
{
    out.ascii("<kml>\r\n  <Document>\r\n    <name>");
    // The job name is the one free text of the document: "&", "<" and ">"
    // are written as entities so the companion stays well-formed XML for
    // the office programs that open it (the reader here skips this line).
    std::string nome;
    for (char c : TestoLibero(job.Nome)) {
        if (c == '&')
            nome += "&amp;";
        else if (c == '<')
            nome += "&lt;";
        else if (c == '>')
            nome += "&gt;";
        else
            nome += c;
    }
    out.testoPulito(nome);
    out.ascii("</name>");
    out.fineRiga();
    auto placemark = [&](const TPunti& p) {
        double lat = 0.0;
        double lon = 0.0;
        double quota = 0.0;
        if (!CoordinateKml(p, job.BaseRTK, conv, lat, lon, quota))
            return;
        out.ascii("    <Placemark>\r\n      <name>");
        out.reale(p.Est, 3);
        out.car(',');
        out.reale(p.Nord, 3);
        out.ascii("</name>\r\n      <Point>\r\n        <coordinates>\r\n          ");
        out.reale(lat, 10);
        out.car(',');
        out.reale(lon, 10);
        out.car(',');
        out.reale(quota, 3);
        out.ascii("\r\n        </coordinates>\r\n      </Point>\r\n    </Placemark>");
        out.fineRiga();
    };
    if (punti) {
        punti(placemark);
    } else {
        for (const TPunti& p : job.LPunti)
            placemark(p);
    }
    out.ascii("  </Document>\r\n</kml>");
    out.fineRiga();
}

} // namespace

std::string ComponiKml(const TWork& job, const ConversioneKml& conv, const VisitaPunti& punti)
{
    std::string testo;
    formato::UscitaFile out(formato::FormaFile::Utf8, {}, [&testo](std::string_view pezzo) {
        testo += pezzo;
        return true;
    });
    scriviKml(out, job, conv, punti);
    out.chiudi();
    return testo;
}

bool VKSalvaLavKML(const TWork& job, const ConversioneKml& conv, const std::filesystem::path& dirKml,
                   const CodificaFile& codifica, bool disabilitato, const VisitaPunti& punti, std::string* errore)
{
    if (disabilitato)
        return true;
    if (!platform::isPlainFileName(job.Nome)) {
        if (errore)
            *errore = "job name is not a file name: \"" + job.Nome + "\"";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dirKml, ec);
    return platform::writeFileAtomicStreamed(
        dirKml / (job.Nome + ".KML"),
        [&](const platform::ByteSink& scrivi) {
            formato::UscitaFile out(formato::formaPer(codifica.ScritteAnsi, codifica.CodePage), codifica.CodePage,
                                    scrivi);
            scriviKml(out, job, conv, punti);
            return out.chiudi();
        },
        errore);
}

namespace {

// The tags the reader looks for, as bits.
enum TagKml : unsigned {
    kTagPlacemark = 1u,
    kTagFinePlacemark = 2u,
    kTagNome = 4u,
    kTagCoordinate = 8u,
    kTagFineCoordinate = 16u,
};

// `cosa` (upper case) stands at `i` of the line, compared without case.
bool tagIn(std::string_view riga, std::size_t i, std::string_view cosa)
{
    if (i + cosa.size() > riga.size())
        return false;
    for (std::size_t j = 1; j < cosa.size(); ++j) {
        char c = riga[i + j];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != cosa[j])
            return false;
    }
    return true;
}

// Which of the tags the line holds anywhere, found in one walk over its
// "<"s (a line has one or two of them); the letter after "<" or "</" tells
// which tag can stand there.
unsigned tagRiga(std::string_view riga)
{
    unsigned tag = 0;
    for (std::size_t i = riga.find('<'); i != std::string_view::npos; i = riga.find('<', i + 1)) {
        std::size_t j = i + 1;
        const bool chiude = j < riga.size() && riga[j] == '/';
        if (chiude)
            ++j;
        if (j >= riga.size())
            break;
        const char lettera = static_cast<char>(riga[j] & ~0x20); // upper case, for letters
        if (lettera == 'P') {
            if (tagIn(riga, i, chiude ? "</PLACEMARK>" : "<PLACEMARK>"))
                tag |= chiude ? kTagFinePlacemark : kTagPlacemark;
        } else if (lettera == 'C') {
            if (tagIn(riga, i, chiude ? "</COORDINATES>" : "<COORDINATES>"))
                tag |= chiude ? kTagFineCoordinate : kTagCoordinate;
        } else if (lettera == 'N' && !chiude && tagIn(riga, i, "<NAME>")) {
            tag |= kTagNome;
        }
    }
    return tag;
}

} // namespace

namespace {

// The "%.3f" text of a real as a number: two reals have the same text
// exactly when they have the same sign and the same value in thousandths
// (what printf rounds them to). Reals whose thousandths do not fit 64 bits,
// and not-finite ones, keep their text.
struct Chiave {
    std::uint64_t e = 0;
    std::uint64_t n = 0;
    bool negE = false;
    bool negN = false;
    bool numerica = false;
    bool operator==(const Chiave&) const = default;
};

Chiave chiave(double est, double nord)
{
    Chiave k;
    k.negE = std::signbit(est);
    k.negN = std::signbit(nord);
    k.numerica = formato::dettaglio::scalato<3>(est, k.e) && formato::dettaglio::scalato<3>(nord, k.n);
    if (!k.numerica)
        k.e = k.n = 0;
    return k;
}

std::uint64_t mescola(const Chiave& k)
{
    std::uint64_t h = k.e * 0x9E3779B97F4A7C15ull;
    h ^= k.n + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= (k.negE ? 0x5555u : 0u) ^ (k.negN ? 0xAAAA0000u : 0u);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// The first recorded point of each East,North text, and which points are
// the first of their text.
class IndicePunti {
public:
    explicit IndicePunti(const TListaPunti& punti) : punti_(punti), primo_(punti.size(), false)
    {
        // At most two slots in three taken; each slot holds the point's
        // number and the high half of its key's hash, so a probe looks at a
        // point only when the hashes agree (the points are many megabytes,
        // each look a miss of the cache).
        const std::size_t n = punti.size();
        std::size_t dim = 16;
        while (dim < n + n / 2)
            dim *= 2;
        slot_.assign(dim, 0);
        maschera_ = dim - 1;
        // The keys of a batch of points first, their slots asked of memory
        // ahead, then put in in the order of the points.
        constexpr std::size_t kLotto = 32;
        std::array<Chiave, kLotto> chiavi;
        std::array<std::uint64_t, kLotto> hash;
        for (std::size_t base = 0; base < n; base += kLotto) {
            const std::size_t m = std::min(kLotto, n - base);
            for (std::size_t j = 0; j < m; ++j) {
                const TPunti& p = punti[base + j];
                chiavi[j] = chiave(p.Est, p.Nord);
                hash[j] = mescola(chiavi[j]);
                __builtin_prefetch(&slot_[hash[j] & maschera_]);
            }
            for (std::size_t j = 0; j < m; ++j)
                aggiungi(base + j, chiavi[j], hash[j]);
        }
    }

    // The first point with the text of (est, nord); `suggerito` is tried
    // first (placemarks come in the order of the points). npos when none.
    std::size_t trova(double est, double nord, std::size_t suggerito) const
    {
        const Chiave k = chiave(est, nord);
        if (!k.numerica) {
            const auto it = testuali_.find(testo(est, nord));
            return it == testuali_.end() ? npos : it->second;
        }
        if (suggerito < punti_.size() && primo_[suggerito]) {
            const TPunti& p = punti_[suggerito];
            if (chiave(p.Est, p.Nord) == k)
                return suggerito;
        }
        const std::uint64_t h = mescola(k);
        const std::uint64_t impronta = h & ~kMaschera32;
        for (std::size_t s = h & maschera_; slot_[s] != 0; s = (s + 1) & maschera_) {
            if ((slot_[s] & ~kMaschera32) != impronta)
                continue;
            const std::size_t i = (slot_[s] & kMaschera32) - 1;
            const TPunti& q = punti_[i];
            if (chiave(q.Est, q.Nord) == k)
                return i;
        }
        return npos;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    static std::string testo(double est, double nord)
    {
        std::string t;
        chiaveEN(t, est, nord);
        return t;
    }

    static constexpr std::uint64_t kMaschera32 = 0xFFFFFFFFull;

    // Point i, of key k hashed to h, becomes the first of its key unless an
    // earlier point has it.
    void aggiungi(std::size_t i, const Chiave& k, std::uint64_t h)
    {
        if (!k.numerica) {
            const TPunti& p = punti_[i];
            primo_[i] = testuali_.try_emplace(testo(p.Est, p.Nord), i).second;
            return;
        }
        const std::uint64_t impronta = h & ~kMaschera32;
        std::size_t s = h & maschera_;
        for (; slot_[s] != 0; s = (s + 1) & maschera_) {
            if ((slot_[s] & ~kMaschera32) != impronta)
                continue;
            const TPunti& q = punti_[(slot_[s] & kMaschera32) - 1];
            if (chiave(q.Est, q.Nord) == k)
                return;
        }
        slot_[s] = impronta | static_cast<std::uint32_t>(i + 1);
        primo_[i] = true;
    }

    const TListaPunti& punti_;
    std::vector<bool> primo_;
    std::vector<std::uint64_t> slot_; // hash high half | point number + 1; 0 free
    std::size_t maschera_ = 0;
    std::unordered_map<std::string, std::size_t> testuali_;
};

// The placemarks of a companion, line by line, into the job's points.
class LettoreKml {
public:
    explicit LettoreKml(TWork& job) : job_(job), indice_(job.LPunti) {}

    void riga(std::string_view riga)
    {
        const unsigned tag = tagRiga(riga);
        if (stato_ == 3 && (tag & kTagFineCoordinate)) {
            stato_ = 1;
            return;
        }
        if (tag & kTagFinePlacemark) {
            stato_ = 0;
            return;
        }
        if (stato_ == 3) {
            if (std::fabs(est_) > kNessunaCoord && std::fabs(nord_) > kNessunaCoord) {
                const std::size_t i = indice_.trova(est_, nord_, prossimo_);
                if (i != IndicePunti::npos) {
                    // Fields 1 and 2 of the comma-separated line.
                    const std::size_t v1 = riga.find(',');
                    const std::string_view f1 = riga.substr(0, v1);
                    std::string_view f2;
                    if (v1 != std::string_view::npos) {
                        f2 = riga.substr(v1 + 1);
                        f2 = f2.substr(0, f2.find(','));
                    }
                    TPunti& p = job_.LPunti.Modifica(i);
                    p.Lat = formato::leggiReale(f1);
                    p.Lon = formato::leggiReale(f2);
                    ++riempiti_;
                    prossimo_ = i + 1;
                }
            }
            return;
        }
        if (tag & kTagPlacemark) {
            stato_ = 1;
            return;
        }
        if (stato_ == 1 && (tag & kTagNome)) {
            stato_ = 2;
            const std::size_t a = riga.find('>');
            std::string_view nome = a == std::string_view::npos ? std::string_view() : riga.substr(a + 1);
            const std::size_t b = nome.find('<');
            if (b != std::string_view::npos)
                nome = nome.substr(0, b);
            const std::size_t virgola = nome.find(',');
            est_ = formato::leggiReale(nome.substr(0, virgola));
            nord_ = virgola == std::string_view::npos ? 0.0 : formato::leggiReale(nome.substr(virgola + 1));
            return;
        }
        if (stato_ == 2 && (tag & kTagCoordinate))
            stato_ = 3;
    }

    long riempiti() const { return riempiti_; }

private:
    TWork& job_;
    IndicePunti indice_;
    int stato_ = 0;
    double est_ = 0.0;
    double nord_ = 0.0;
    std::size_t prossimo_ = 0;
    long riempiti_ = 0;
};

} // namespace

long LeggiTestoKml(TWork& job, std::string_view testo)
{
    if (job.LPunti.size() == 0)
        return 0;
    LettoreKml l(job);
    formato::RigheTesto(testo, [&l](std::string_view r) {
        l.riga(r);
        return true;
    });
    return l.riempiti();
}

long VKCaricaLavKML(TWork& job, const std::filesystem::path& file, bool disabilitato, std::string_view codePage)
{
    if (disabilitato || job.LPunti.empty())
        return 0;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return 0;
    LettoreKml l(job);
    // ANSI lines are taken as they are: the tags are ASCII, and a byte of
    // the code page in a number makes it unreadable either way.
    const formato::EsitoRighe r = formato::LeggiRigheFile(file, codePage, [&l](std::string_view riga, bool) {
        l.riga(riga);
        return true;
    });
    return r.Aperto ? l.riempiti() : -1;
}

} // namespace velkor
