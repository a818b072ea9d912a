/*
 * Measures how full the container is with a column of sensors and turns the filling into yield
 * notes and colours on the job's points. Prepara loads the settings and clears the run's state;
 * each Ciclo then asks at most one sensor, chosen through contatore_, and runs a pending
 * calibration. After that gestioneRiempimento turns the covered sensors into quintals and, when
 * the level has risen, into a yield for the stretch since the last note. The state shared with the
 * getters is guarded by m_, while bus exchanges and callbacks run outside it.
 */
#include "devices/dsp_mappe_resa.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/dev_record.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "core/rampe_colore.h"
#include "core/stringhe.h"
#include "devices/dsp_mappe_resa_umidita.h"
#include "guidance/guida_automatica_protocollo.h"
#include "platform/numbers.h"

namespace velkor {

// Named: the folder is compiled as one unit in the sanitizer builds.
namespace dsp_mappe_resa {

constexpr double kMinimoMr = 1e-7;
constexpr Colore kGialloMr = 0x0000FFFF;
constexpr Colore kArancioMr = 0x0000A5FF;
constexpr Colore kRossoMr = 0x000000FF;

// The returned view points into buf, so it holds until the next call with the same buffer. Tabs
// and CR go from anywhere in the line, other blanks from its ends.
std::string_view pulitaMr(std::string_view riga, std::string& buf)
{
    buf.clear();
    for (char c : riga)
        if (c != '\t' && c != '\r')
            buf += c;
    std::string_view v = buf;
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ')
        v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ')
        v.remove_suffix(1);
    return v;
}

std::string_view tagMr(std::string_view riga)
{
    const std::size_t a = riga.find('<');
    if (a == std::string_view::npos)
        return {};
    const std::size_t b = riga.find('>', a + 1);
    if (b == std::string_view::npos)
        return {};
    return riga.substr(a + 1, b - a - 1);
}

bool chiaveMr(std::string_view riga, std::string_view nome, std::string_view& valore)
{
    const std::size_t u = riga.find('=');
    if (u == std::string_view::npos || riga.substr(0, u) != nome)
        return false;
    valore = riga.substr(u + 1);
    valore = valore.substr(0, valore.find('='));
    return true;
}

bool estensioneXmlMr(const std::filesystem::path& p)
{
    return Upper(p.extension().string()) == ".XML";
}

} // namespace dsp_mappe_resa

using namespace dsp_mappe_resa;

// Reads line by line with livello as the nesting depth: 0 outside, 1 in Barra, 2 in Scheda, 3 in
// Sensore. A tag or key counts at its own depth and is otherwise skipped. The work goes into a
// copy of the list, so a text without a complete sensor returns false and leaves dev as it was.
bool LeggiBarraSensori(std::string_view testo, TDspMappeDiResaMietitrebbiaDev& dev)
{
    std::vector<RMappeDiResaMietitrebbiaSensore> lista = dev.ListaSensori;
    int livello = 0;
    std::int32_t indirizzo = 0;
    std::int32_t numero = 0;
    bool inverti = false;
    std::size_t conteggio = 0;
    std::string buf;
    while (!testo.empty()) {
        const std::size_t fine = testo.find('\n');
        const std::string_view grezza = testo.substr(0, fine);
        testo = fine == std::string_view::npos ? std::string_view{} : testo.substr(fine + 1);
        const std::string_view riga = pulitaMr(grezza, buf);
        const std::string_view t = tagMr(riga);
        std::string_view v;
        if (livello == 0 && t == "Barra") {
            livello = 1;
        } else if (livello == 1 && t == "Scheda") {
            indirizzo = 0;
            inverti = false;
            livello = 2;
        } else if (livello == 2 && chiaveMr(riga, "Indirizzo", v)) {
            indirizzo = static_cast<std::int32_t>(platform::parseInt32(TRIMALL(v)).value_or(0));
        } else if (livello == 2 && chiaveMr(riga, "Inverti", v)) {
            inverti = v == "SI";
        } else if (livello == 2 && t == "Sensore") {
            numero = 0;
            livello = 3;
        } else if (livello == 3 && chiaveMr(riga, "Numero", v)) {
            numero = static_cast<std::int32_t>(platform::parseInt32(TRIMALL(v)).value_or(0));
        } else if (livello == 3 && t == "/Sensore") {
            livello = 2;
            // The settings keep at most kMaxDevListCount sensors.
            if (conteggio >= static_cast<std::size_t>(kMaxDevListCount))
                continue;
            ++conteggio;
            if (lista.size() < conteggio)
                lista.emplace_back();
            // An entry that was already at this position keeps its other fields, such as the
            // calibrated AreaTot. The address and the inversion are taken as they stand at the
            // sensor's closing tag.
            RMappeDiResaMietitrebbiaSensore& s = lista[conteggio - 1];
            s.Indirizzo = indirizzo;
            s.Numero = numero;
            s.Inverti = inverti;
        } else if (livello == 2 && t == "/Scheda") {
            livello = 1;
        } else if (livello == 1 && t == "/Barra") {
            livello = 0;
        }
    }
    if (conteggio == 0)
        return false;
    lista.resize(conteggio);
    dev.ListaSensori = std::move(lista);
    dev.NumSensori = static_cast<std::int32_t>(conteggio);
    return true;
}

bool SettaggiDaFile(const std::filesystem::path& cartella, TDspMappeDiResaMietitrebbiaDev& dev)
{
    std::error_code ec;
    std::vector<std::filesystem::path> file;
    for (std::filesystem::directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec))
        if (it->is_regular_file(ec) && estensioneXmlMr(it->path()))
            file.push_back(it->path());
    if (file.empty())
        return false;
    // Directory order is unspecified; sorting makes the choice of the one file that is read
    // repeatable. If reading it fails, the files stay in the folder for the next Prepara.
    std::sort(file.begin(), file.end());
    std::ifstream in(file.front(), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream testo;
    testo << in.rdbuf();
    if (in.bad() || testo.bad())
        return false;
    if (!LeggiBarraSensori(testo.str(), dev))
        return false;
    // Consumed: the settings now live with the implement.
    for (const auto& p : file)
        std::filesystem::remove(p, ec);
    return true;
}

// A Modbus read of one holding register, function 3, at register Numero + 128. Sensor 5 on board 2
// gives 02 03 00 85 00 01, as 5 + 128 is 133, hex 85.
std::vector<std::uint8_t> RichiestaSensore(const RMappeDiResaMietitrebbiaSensore& s)
{
    return {static_cast<std::uint8_t>(s.Indirizzo & 0xFF), 0x03, 0x00, static_cast<std::uint8_t>((s.Numero + 128) & 0xFF),
            0x00, 0x01};
}

// A sensor is covered when the register holds 1, or 0 for one with Inverti. A rejected reply or
// another value counts as not covered whatever Inverti says, so a failed exchange does not raise
// the level.
bool DecodificaSensore(std::span<const std::uint8_t> r, const RMappeDiResaMietitrebbiaSensore& s)
{
    const RispostaRtu c = ControlloRispostaRtu(r, static_cast<std::uint8_t>(s.Indirizzo & 0xFF), 0x03, 2);
    if (c.Esito != EsitoRispostaB::Valida || c.Dati[0] != 0)
        return false;
    if (c.Dati[1] == 1)
        return !s.Inverti;
    if (c.Dati[1] == 0)
        return s.Inverti;
    return false;
}

void VerificaContatore(RecordMapResaContatore& c, std::size_t sensori)
{
    const std::int32_t massimo = static_cast<std::int32_t>(sensori) - 1;
    // The upper bound is kept at 0 or more because std::clamp needs its bounds in order, and with
    // no sensors massimo is -1. A Pos of -1, left by GestioneContatore, becomes 0.
    c.Pos = std::clamp(c.Pos, 0, std::max(massimo, 0));
}

// Picks the next sensor to ask, staying near the surface of the filling instead of scanning the
// whole column. Last is the sensor last found covered, lowered on misses. With range 2 and Last 3,
// sensors 4 and 5 uncovered just move the search on; 6 uncovered sets Last to 2 and goes back to
// sensor 3. If that one is covered, Last is 3 again; if not, First makes Last drop by one at each
// further miss.
void GestioneContatore(RecordMapResaContatore& c, bool coperto, std::size_t sensori, std::int32_t range)
{
    if (coperto) {
        c.Last = c.Pos;
        c.First = false;
    } else if (c.First || c.Pos - c.Last > range) {
        if (c.Last > -1)
            --c.Last;
        c.First = c.Last > -1;
        c.Pos = c.Last;
    }
    ++c.Pos;
    // Past the top the search returns to Last itself, which is then asked again; with Last at -1,
    // VerificaContatore turns the position into 0.
    if (c.Pos == static_cast<std::int32_t>(sensori)) {
        c.First = c.Last > -1;
        c.Pos = c.Last;
    }
}

// The mean of the slots that hold an area: 100, 0 and 120 give 110, because an empty slot is not
// counted.
double AreaCalcolata(const TDspMappeDiResaMietitrebbiaDev& dev, std::int64_t indice)
{
    if (indice < 0 || indice >= static_cast<std::int64_t>(dev.ListaSensori.size()))
        return 0.0;
    double somma = 0.0;
    int n = 0;
    for (double a : dev.ListaSensori[static_cast<std::size_t>(indice)].AreaTot)
        if (a >= kMinimoMr) {
            somma += a;
            ++n;
        }
    return n == 0 ? 0.0 : somma / n;
}

std::int32_t AreaCalibrata(const TDspMappeDiResaMietitrebbiaDev& dev, std::int32_t numero)
{
    if (numero < 1 || numero > 6)
        return 0;
    for (const auto& s : dev.ListaSensori)
        if (s.AreaTot[static_cast<std::size_t>(numero - 1)] > kMinimoMr)
            return 1;
    return 0;
}

double QuintaliScarico(const TDspMappeDiResaMietitrebbiaDev& dev)
{
    return static_cast<double>(dev.TotQuintals) / std::max(dev.NumContainers, 1);
}

// Walks from the top sensor down. The first calibrated sensor gives the area of a full container,
// the first one both calibrated and active gives that of the present level, and their ratio is the
// share of QuintaliScarico. With areas 100, 200 and 400, the middle sensor as the highest active
// one and 80 quintals per container, 200 / 400 * 80 gives 40. Sensors without calibration are
// passed over even when active; with none calibrated or no calibrated one active the result is 0.
double QuintaliRiempiti(std::span<const RecordMapResaSensori> sensori, const TDspMappeDiResaMietitrebbiaDev& dev)
{
    const std::size_t n = std::min(sensori.size(), dev.ListaSensori.size());
    double totale = 0.0;
    double pieno = 0.0;
    bool trovatoTotale = false;
    for (std::size_t k = n; k-- > 0;) {
        const double a = AreaCalcolata(dev, static_cast<std::int64_t>(k));
        if (a < kMinimoMr)
            continue;
        if (!trovatoTotale) {
            totale = a;
            trovatoTotale = true;
        }
        if (sensori[k].Attivo) {
            pieno = a;
            break;
        }
    }
    if (totale < kMinimoMr)
        return 0.0;
    return std::clamp(pieno / totale, 0.0, 1.0) * QuintaliScarico(dev);
}

// Splits the note at underscores: "MappeDiResa_12500_40_35.2" gives Area 12500, Quintali 40 and
// Resa 35.2. An unreadable number becomes 0, text after a fourth underscore is ignored, and
// another first field means it is not a yield note.
std::optional<NotaResa> LeggiNotaResa(std::string_view nota)
{
    std::string_view campi[4];
    for (auto& c : campi) {
        const std::size_t u = nota.find('_');
        c = nota.substr(0, u);
        nota = u == std::string_view::npos ? std::string_view{} : nota.substr(u + 1);
    }
    if (campi[0] != "MappeDiResa")
        return std::nullopt;
    NotaResa n;
    n.Area = platform::parseReal(campi[1]).value_or(0.0);
    n.Quintali = platform::parseReal(campi[2]).value_or(0.0);
    n.Resa = platform::parseReal(campi[3]).value_or(0.0);
    return n;
}

std::optional<double> ResaTratto(double area, double quintali, double areaPrima, double quintaliPrima, double unita)
{
    if (quintali < quintaliPrima)
        return std::nullopt;
    const double ha = unita > kMinimoMr ? (area - areaPrima) / unita : 0.0;
    if (ha <= kMinimoMr)
        return 0.0;
    return (quintali - quintaliPrima) / ha;
}

Colore ColoreResa(double resa, double minimo, double massimo)
{
    return ValoreToColore2(kGialloMr, kArancioMr, kRossoMr, resa, minimo, massimo);
}

// One step of the calibration, which records for each sensor how much ground had been covered when
// the filling reached it. State 1 records until the top sensor has an area, 2 stops and keeps the
// run if it came high enough, 3 drops it, 4 pauses it and 5 clears the slot. Terminata tells the
// caller that the state can go back to 0.
EsitoCalibrazione CalibrazioneRiempimento(std::int32_t stato, std::int32_t slot, RecordMapResaCalibrazione& cal,
                                          std::span<const RecordMapResaSensori> sensori, std::int32_t pos,
                                          double est, double nord, double larghezza,
                                          TDspMappeDiResaMietitrebbiaDev& dev)
{
    EsitoCalibrazione out;
    const std::size_t n = sensori.size();
    const auto piuAlto = [&cal] {
        std::int64_t i = -1;
        for (std::size_t k = 0; k < cal.AreaSens.size(); ++k)
            if (cal.AreaSens[k] > kMinimoMr)
                i = static_cast<std::int64_t>(k);
        return i;
    };
    bool tenere = false;
    if (stato == 2) {
        const double p = std::clamp(dev.PercCalibrazione / 100.0, 0.0, 1.0);
        const std::int64_t i = piuAlto();
        // With 20 sensors and 80 per cent the threshold is 16: a highest index of 16 or more keeps
        // the run, 15 or less turns the stop into state 3.
        const double soglia = platform::roundHalfEven(static_cast<double>(n) * p);
        if (i >= 0 && static_cast<double>(i) >= soglia)
            tenere = true;
        else
            stato = 3;
    }
    if (stato == 4) {
        // Following the position while paused keeps the ground crossed in the pause out of the
        // next step's area.
        cal.LastEst = est;
        cal.LastNord = nord;
        return out;
    }
    if (stato == 1 || stato == 2) {
        const double passo = std::hypot(est - cal.LastEst, nord - cal.LastNord) * larghezza;
        cal.LastEst = est;
        cal.LastNord = nord;
        // The first call has no earlier position of this run to measure from, so it sizes the list
        // and leaves passo out of the total.
        if (cal.AreaSens.empty()) {
            cal.AreaSens.assign(n, 0.0);
        } else {
            cal.AreaTot += passo;
            if (pos >= 0 && static_cast<std::size_t>(pos) < std::min(n, cal.AreaSens.size())) {
                double& a = cal.AreaSens[static_cast<std::size_t>(pos)];
                // An uncovered reading wipes the sensor's area, so a brief cover is not kept; a
                // covered one records the total once and holds it until the next uncovered
                // reading.
                if (!sensori[static_cast<std::size_t>(pos)].Attivo)
                    a = 0.0;
                else if (a < kMinimoMr)
                    a = cal.AreaTot;
            }
        }
        const std::int64_t c = piuAlto() + 1;
        out.Percentuale =
            std::to_string(n == 0 ? 0 : static_cast<long long>(platform::roundHalfEven(100.0 * c / n))) + "%";
        out.Area = platform::formatFixed(cal.AreaTot, 0) + " mq.";
        if (stato == 1) {
            if (c < static_cast<std::int64_t>(n))
                return out;
            out.ChiudiCalibrazione = true;
            tenere = true;
        }
        if (tenere && slot >= 1 && slot <= 6) {
            const std::size_t m = std::min(cal.AreaSens.size(), dev.ListaSensori.size());
            for (std::size_t k = 0; k < m; ++k)
                dev.ListaSensori[k].AreaTot[static_cast<std::size_t>(slot - 1)] = cal.AreaSens[k];
        }
    }
    cal = RecordMapResaCalibrazione{};
    if (stato == 5 && slot >= 1 && slot <= 6)
        for (auto& s : dev.ListaSensori)
            s.AreaTot[static_cast<std::size_t>(slot - 1)] = 0.0;
    out.Terminata = true;
    return out;
}

TDspMappeDiResaMietitrebbia::TDspMappeDiResaMietitrebbia(Dipendenze d) : TDspSeriale(d.Base), d_(std::move(d)) {}

TDspMappeDiResaMietitrebbia::~TDspMappeDiResaMietitrebbia() { FermaLavoratore(); }

double TDspMappeDiResaMietitrebbia::QuintaliRiempiti() const
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev)
        return 0.0;
    std::lock_guard l(m_);
    return velkor::QuintaliRiempiti(sensori_, *dev);
}

double TDspMappeDiResaMietitrebbia::QuintaliScarico() const
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    return dev ? velkor::QuintaliScarico(*dev) : 0.0;
}

double TDspMappeDiResaMietitrebbia::QuintaliEttaro() const
{
    std::lock_guard l(m_);
    return quintaliEttaro_;
}

std::vector<TDspMappeDiResaMietitrebbiaGen::StatoSensore> TDspMappeDiResaMietitrebbia::Sensori() const
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    std::lock_guard l(m_);
    std::vector<StatoSensore> v(sensori_.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
        v[k].Attivo = sensori_[k].Attivo;
        v[k].Controllo = sensori_[k].Controllo;
        v[k].Area = dev ? AreaCalcolata(*dev, static_cast<std::int64_t>(k)) : 0.0;
    }
    return v;
}

// A separate active probe gives -1, so Ciclo, which asks for the humidity when the result is above
// 0, sends no request of its own.
std::int32_t TDspMappeDiResaMietitrebbia::UmiditaAttivo() const
{
    if (d_.SondaUmiditaAttiva && d_.SondaUmiditaAttiva())
        return -1;
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    return dev && dev->UsaUmidita ? 1 : 0;
}

double TDspMappeDiResaMietitrebbia::Temperatura() const
{
    std::lock_guard l(m_);
    return temperatura_;
}

double TDspMappeDiResaMietitrebbia::Umidita() const
{
    std::lock_guard l(m_);
    return umidita_;
}

void TDspMappeDiResaMietitrebbia::IniziaTaratura(std::int32_t slot)
{
    if (slot == 0)
        return;
    // The slot goes in before the state, so a worker that sees the new state 1 also finds the slot
    // that belongs to it.
    numTaratura_.store(slot);
    forzTaratura_.store(1);
}

std::optional<PortaDispositivo> TDspMappeDiResaMietitrebbia::PortaCorrente() const
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev)
        return std::nullopt;
    return PortaDispositivo{dev->Porta, dev->BaudRate};
}

void TDspMappeDiResaMietitrebbia::Prepara()
{
    if (d_.Modifica && !d_.Cartella.empty()) {
        if (auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt) {
            if (SettaggiDaFile(d_.Cartella, *dev))
                d_.Modifica([&dev](TDspMappeDiResaMietitrebbiaDev& r) {
                    r.ListaSensori = dev->ListaSensori;
                    r.NumSensori = dev->NumSensori;
                });
        }
    }
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    std::lock_guard l(m_);
    sensori_.assign(dev ? dev->ListaSensori.size() : 0, RecordMapResaSensori{});
    contatore_ = RecordMapResaContatore{};
    calibrazione_ = RecordMapResaCalibrazione{};
    // A null list never equals the open job's, so the first round of gestioneRiempimento looks for
    // the newest note and colours the points again.
    lista_ = nullptr;
    ultimaNota_ = -1;
    notaUltima_.reset();
}

void TDspMappeDiResaMietitrebbia::Ciclo(std::string_view porta, std::stop_token st)
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev || st.stop_requested())
        return;
    TPorteUsate* porte = Base().Porte;
    std::int32_t pos = 0;
    std::size_t n = 0;
    {
        std::lock_guard l(m_);
        n = sensori_.size();
        VerificaContatore(contatore_, n);
        pos = contatore_.Pos;
        for (std::size_t k = 0; k < n; ++k)
            sensori_[k].Controllo = static_cast<std::int32_t>(k) == pos;
    }
    bool coperto = false;
    // The settings can have changed since Prepara sized sensori_, so pos is checked against the
    // present list too. The exchange runs without the lock, so the getters do not wait for the
    // serial line.
    if (n > 0 && static_cast<std::size_t>(pos) < dev->ListaSensori.size() && porte) {
        const auto& s = dev->ListaSensori[static_cast<std::size_t>(pos)];
        coperto = DecodificaSensore(ScambioRtu(*porte, porta, dev->BaudRate, RichiestaSensore(s)), s);
    }
    bool salito = false;
    if (n > 0) {
        std::lock_guard l(m_);
        auto& s = sensori_[static_cast<std::size_t>(pos)];
        s.Last = s.Attivo;
        s.Attivo = coperto;
        salito = s.Attivo && !s.Last;
    }
    LetturaUmidita umid;
    if (UmiditaAttivo() > 0 && porte)
        umid = DecodificaUmidita(ScambioRtu(*porte, porta, dev->BaudRate, RichiestaUmidita()), dev->FattMoltUmidita);
    {
        std::lock_guard l(m_);
        temperatura_ = umid.Temperatura;
        umidita_ = umid.Umidita;
    }
    if (const std::int32_t stato = forzTaratura_.load(); stato > 0) {
        const auto [est, nord] = d_.Posizione ? d_.Posizione() : std::pair<double, double>{0.0, 0.0};
        const double larghezza = d_.Larghezza ? d_.Larghezza() : 0.0;
        TDspMappeDiResaMietitrebbiaDev nuovo = *dev;
        EsitoCalibrazione e;
        {
            std::lock_guard l(m_);
            e = CalibrazioneRiempimento(stato, numTaratura_.load(), calibrazione_, sensori_, pos, est, nord, larghezza,
                                        nuovo);
        }
        if (nuovo.ListaSensori != dev->ListaSensori && d_.Modifica)
            d_.Modifica([&nuovo](TDspMappeDiResaMietitrebbiaDev& r) {
                const std::size_t m = std::min(r.ListaSensori.size(), nuovo.ListaSensori.size());
                for (std::size_t k = 0; k < m; ++k)
                    r.ListaSensori[k].AreaTot = nuovo.ListaSensori[k].AreaTot;
            });
        if (e.Terminata) {
            // Ends here unless the window changed it meanwhile.
            std::int32_t atteso = stato;
            forzTaratura_.compare_exchange_strong(atteso, 0);
        }
        if (d_.Calibrazione)
            d_.Calibrazione(e);
    }
    // This takes m_ itself, so it must not be called with the lock held.
    gestioneRiempimento(*dev, salito);
    std::lock_guard l(m_);
    GestioneContatore(contatore_, coperto, n, dev->RangeControllo);
}

// Works in two holds of the job. Under the reading one it finds the newest yield note and decides
// whether there is anything to do, so a round with nothing new ends without asking for the
// exclusive hold. Under the exclusive one it writes the note and the colours.
void TDspMappeDiResaMietitrebbia::gestioneRiempimento(const TDspMappeDiResaMietitrebbiaDev& dev, bool salito)
{
    if (!d_.Lavoro || !d_.FaseLavorazione || !d_.FaseLavorazione())
        return;
    double q = 0.0;
    {
        std::lock_guard l(m_);
        q = velkor::QuintaliRiempiti(sensori_, dev);
    }
    const double unita = d_.UnitaArea ? d_.UnitaArea() : 10000.0;
    bool ricolora = false;
    double area = 0.0;
    {
        const auto lettura = d_.Lavoro->Leggi();
        if (!lettura)
            return;
        const TListaPunti& lista = lettura->LPunti;
        area = lettura->AreaFatta.load();
        if (lista_ != &lista || generazione_ != lista.Generazione()) {
            // A job opened or changed by someone else: find its newest note
            // once, and give every point its colour.
            lista_ = &lista;
            generazione_ = lista.Generazione();
            ultimaNota_ = -1;
            notaUltima_.reset();
            for (std::size_t k = lista.size(); k-- > 0;)
                if (auto nota = LeggiNotaResa(lista[k].Nota.view())) {
                    ultimaNota_ = static_cast<std::int64_t>(k);
                    notaUltima_ = nota;
                    break;
                }
            ricolora = true;
            std::lock_guard l(m_);
            quintaliEttaro_ = notaUltima_ ? notaUltima_->Resa : 0.0;
        }
        const double areaPrima = notaUltima_ ? notaUltima_->Area : 0.0;
        // Looks for points after the last noted one. Their note is due when a sensor has just
        // become covered, or at once when there is no note yet or its area is 0, so that later
        // stretches have a mark to be measured from.
        const bool nuovi = static_cast<std::int64_t>(lista.size()) > ultimaNota_ + 1;
        if (!ricolora && !(nuovi && (salito || areaPrima < kMinimoMr)))
            return;
    }
    const double areaPrima = notaUltima_ ? notaUltima_->Area : 0.0;
    const double qPrima = notaUltima_ ? notaUltima_->Quintali : 0.0;
    const bool scrivi = salito || areaPrima < kMinimoMr;
    // An unload between the two marks: the stretch keeps the last yield.
    const double resa = ResaTratto(area, q, areaPrima, qPrima, unita).value_or(notaUltima_ ? notaUltima_->Resa : 0.0);
    const std::string testo = NotaMappeDiResa(area, q, resa);

    // One exclusive hold for the whole stretch (the drawing pauses once).
    const auto scrittura = d_.Lavoro->Scrivi();
    if (!scrittura)
        return;
    TListaPunti& lista = scrittura->LPunti;
    // Another job, or the track changed by someone else between the two
    // holds: the next round looks again.
    if (lista_ != &lista || lista.Generazione() != generazione_)
        return;
    const std::size_t fine = lista.size();
    const auto colora = [&lista](std::size_t k, Colore c) {
        const auto v = static_cast<std::int32_t>(c);
        if (lista[k].RunningColor != v || lista[k].FinalColor != v) {
            TPunti& p = lista.Modifica(k);
            p.RunningColor = v;
            p.FinalColor = v;
        }
    };
    if (ricolora) {
        Colore c = kColoreSenzaResa;
        const std::size_t fino = static_cast<std::size_t>(ultimaNota_ + 1);
        // Each point takes the colour of the nearest yield note at or before it; those before the
        // first one get kColoreSenzaResa. With no note at all fino is 0 and nothing is coloured
        // here.
        for (std::size_t k = 0; k < fino && k < fine; ++k) {
            if (auto nota = LeggiNotaResa(lista[k].Nota.view()))
                c = ColoreResa(nota->Resa, dev.QuintaliEttaroMin, dev.QuintaliEttaroMax);
            colora(k, c);
        }
    }
    if (scrivi && static_cast<std::int64_t>(fine) > ultimaNota_ + 1) {
        Colore c = notaUltima_ ? ColoreResa(notaUltima_->Resa, dev.QuintaliEttaroMin, dev.QuintaliEttaroMax)
                               : kColoreSenzaResa;
        const Colore nuovo = ColoreResa(resa, dev.QuintaliEttaroMin, dev.QuintaliEttaroMax);
        const InternedText nota(testo);
        std::int64_t ultima = ultimaNota_;
        for (std::size_t k = static_cast<std::size_t>(ultimaNota_ + 1); k < fine; ++k) {
            // A point that already has a note keeps it and is just coloured; such points ahead of
            // the first free one take the colour of the previous yield.
            if (lista[k].Nota.view().empty()) {
                lista.Modifica(k).Nota = nota;
                c = nuovo;
                ultima = static_cast<std::int64_t>(k);
            }
            colora(k, c);
        }
        // Without a free point the mark stays where it was, and a later round tries the same
        // stretch again.
        if (ultima != ultimaNota_) {
            ultimaNota_ = ultima;
            notaUltima_ = NotaResa{area, q, resa};
            std::lock_guard l(m_);
            quintaliEttaro_ = resa;
        }
    }
    // Taken after the writes above, so that they do not look like someone else's change in the
    // next round.
    generazione_ = lista.Generazione();
}

} // namespace velkor
