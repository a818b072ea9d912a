#include "jobs/kml_lavoro.h"

#include <cmath>
#include <numbers>
#include <unordered_map>

#include "core/stringhe.h"
#include "jobs/codec_punti.h"
#include "jobs/formato_file.h"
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

std::string ComponiKml(const TWork& job, const ConversioneKml& conv, const VisitaPunti& punti)
{
    std::string out;
    out.reserve(4096 + (punti ? 0 : job.LPunti.size() * 230));
    out += "<kml>\r\n  <Document>\r\n    <name>";
    // The job name is the one free text of the document: "&", "<" and ">"
    // are written as entities so the companion stays well-formed XML for
    // the office programs that open it (the reader here skips this line).
    for (char c : TestoLibero(job.Nome)) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    out += "</name>\r\n";
    auto placemark = [&](const TPunti& p) {
        double lat = 0.0;
        double lon = 0.0;
        double quota = 0.0;
        if (!CoordinateKml(p, job.BaseRTK, conv, lat, lon, quota))
            return;
        out += "    <Placemark>\r\n      <name>";
        chiaveEN(out, p.Est, p.Nord);
        out += "</name>\r\n      <Point>\r\n        <coordinates>\r\n          ";
        formato::accodaReale(out, lat, 10);
        out += ',';
        formato::accodaReale(out, lon, 10);
        out += ',';
        formato::accodaReale(out, quota, 3);
        out += "\r\n        </coordinates>\r\n      </Point>\r\n    </Placemark>\r\n";
    };
    if (punti) {
        punti(placemark);
    } else {
        for (const TPunti& p : job.LPunti)
            placemark(p);
    }
    out += "  </Document>\r\n</kml>\r\n";
    return out;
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
    const std::string testo = ComponiKml(job, conv, punti);
    const std::string bytes = formato::codificaFile(testo, codifica.ScritteAnsi, codifica.CodePage);
    std::error_code ec;
    std::filesystem::create_directories(dirKml, ec);
    return platform::writeFileAtomic(dirKml / (job.Nome + ".KML"), bytes, errore);
}

namespace {

bool contiene(std::string_view riga, std::string_view cosa)
{
    // `cosa` is an upper-case tag starting with "<"; the line is compared
    // without case, only where a "<" stands.
    if (cosa.empty() || cosa.size() > riga.size())
        return false;
    std::size_t i = riga.find(cosa.front());
    while (i != std::string_view::npos && i + cosa.size() <= riga.size()) {
        std::size_t j = 1;
        for (; j < cosa.size(); ++j) {
            char c = riga[i + j];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c != cosa[j])
                break;
        }
        if (j == cosa.size())
            return true;
        i = riga.find(cosa.front(), i + 1);
    }
    return false;
}

} // namespace

long LeggiTestoKml(TWork& job, std::string_view testo)
{
    const std::size_t n = job.LPunti.size();
    if (n == 0)
        return 0;
    // First recorded point of each East,North text.
    std::unordered_map<std::string, std::size_t> indice;
    indice.reserve(n);
    std::string chiave;
    for (std::size_t i = 0; i < n; ++i) {
        const TPunti& p = job.LPunti[i];
        chiave.clear();
        chiaveEN(chiave, p.Est, p.Nord);
        indice.try_emplace(chiave, i);
    }

    long riempiti = 0;
    int stato = 0;
    double est = 0.0;
    double nord = 0.0;
    std::size_t from = 0;
    while (from < testo.size()) {
        std::size_t at = testo.find_first_of("\r\n", from);
        if (at == std::string_view::npos)
            at = testo.size();
        const std::string_view riga = testo.substr(from, at - from);
        // CR LF, a lone CR and a lone LF each end a line.
        if (at < testo.size() && testo[at] == '\r' && at + 1 < testo.size() && testo[at + 1] == '\n')
            ++at;
        from = at + 1;

        if (stato == 3 && contiene(riga, "</COORDINATES>")) {
            stato = 1;
            continue;
        }
        if (contiene(riga, "</PLACEMARK>")) {
            stato = 0;
            continue;
        }
        if (stato == 3) {
            if (std::fabs(est) > kNessunaCoord && std::fabs(nord) > kNessunaCoord) {
                chiave.clear();
                chiaveEN(chiave, est, nord);
                const auto it = indice.find(chiave);
                if (it != indice.end()) {
                    const auto f = SplitFields(riga, ",");
                    TPunti& p = job.LPunti.Modifica(it->second);
                    p.Lat = FVal(f.size() > 0 ? f[0] : std::string_view());
                    p.Lon = FVal(f.size() > 1 ? f[1] : std::string_view());
                    ++riempiti;
                }
            }
            continue;
        }
        if (contiene(riga, "<PLACEMARK>")) {
            stato = 1;
            continue;
        }
        if (stato == 1 && contiene(riga, "<NAME>")) {
            stato = 2;
            const std::size_t a = riga.find('>');
            std::string_view nome = a == std::string_view::npos ? std::string_view() : riga.substr(a + 1);
            const std::size_t b = nome.find('<');
            if (b != std::string_view::npos)
                nome = nome.substr(0, b);
            const std::size_t virgola = nome.find(',');
            est = FVal(nome.substr(0, virgola));
            nord = virgola == std::string_view::npos ? 0.0 : FVal(nome.substr(virgola + 1));
            continue;
        }
        if (stato == 2 && contiene(riga, "<COORDINATES>"))
            stato = 3;
    }
    return riempiti;
}

long VKCaricaLavKML(TWork& job, const std::filesystem::path& file, bool disabilitato, std::string_view codePage)
{
    if (disabilitato || job.LPunti.empty())
        return 0;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return 0;
    const auto bytes = platform::readFileBytes(file);
    if (!bytes)
        return -1;
    return LeggiTestoKml(job, formato::decodificaFile(*bytes, codePage).utf8);
}

} // namespace velkor
