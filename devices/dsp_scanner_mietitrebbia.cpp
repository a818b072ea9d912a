/*
 * Alternates two text requests on one serial port and keeps their results for other threads. Ciclo
 * first asks for the area and folds the reply into a running mean, then asks for the humidity
 * values and replaces the whole set. The parsing sits in free functions without state; media_ and
 * sensUmid_ are guarded by m_, while the restart request and the humidity flag are atomics.
 * Prepara has to run before the first Ciclo, because it sizes the humidity list.
 */
#include "devices/dsp_scanner_mietitrebbia.h"

#include <algorithm>
#include <utility>

#include "core/stringhe.h"
#include "positioning/porte_usate.h"

namespace velkor {

bool ElaborazioneScanner(MediaArea& m, std::string_view cmdScan, std::string_view risposta, bool azzera)
{
    if (cmdScan.empty()) {
        m = MediaArea{};
        return false;
    }
    if (risposta.empty() || risposta.front() != cmdScan.front())
        return false;
    std::string testo;
    for (char c : risposta)
        if (c != cmdScan.front())
            testo += c;
    // The restart waits until the reply has been accepted, so a missing or foreign reply doesn't
    // throw away the mean.
    if (azzera)
        m = MediaArea{};
    const std::int64_t lettura = LVal(std::string_view(testo).substr(0, testo.find(',')));
    // A mean of 50 over 3 readings followed by "B57,12" gives (57 + 150) / 4 = 51, the remainder
    // dropped. The product is formed in 64 bits because a large mean times a large count exceeds
    // 32.
    const std::int64_t totale = (lettura + std::int64_t{m.AreaTotale} * m.AreaLetture) / (std::int64_t{m.AreaLetture} + 1);
    m.AreaTotale = static_cast<std::int32_t>(std::clamp<std::int64_t>(totale, INT32_MIN, INT32_MAX));
    // The count stops short of its limit instead of overflowing; readings after that still enter
    // the mean with the same tiny weight.
    if (m.AreaLetture < INT32_MAX - 1)
        ++m.AreaLetture;
    return true;
}

std::size_t NumeroSensUmid(std::int32_t utilizzati)
{
    return static_cast<std::size_t>(std::clamp<std::int32_t>(utilizzati, 0, 4));
}

// "02=230|115" for 3 sensors and a divisor of 10 gives 23, 11.5 and 0. A non-empty reply without
// "=" is not refused: it yields zeros for all the sensors.
std::optional<std::vector<double>> ElaborazioneSensUmid(std::string_view risposta, std::size_t sensori,
                                                        std::int32_t tensioneSuUmidita)
{
    if (risposta.empty())
        return std::nullopt;
    std::string_view campi;
    if (const std::size_t u = risposta.find('='); u != std::string_view::npos) {
        campi = risposta.substr(u + 1);
        campi = campi.substr(0, campi.find('='));
    }
    std::vector<double> v(sensori, 0.0);
    for (std::size_t i = 0; i < sensori; ++i) {
        const std::size_t fine = campi.find('|');
        const std::string_view campo = campi.substr(0, fine);
        double valore = FVal(TRIMALL(campo));
        if (tensioneSuUmidita > 0)
            valore /= tensioneSuUmidita;
        v[i] = valore;
        if (fine == std::string_view::npos) {
            // Emptied so that the remaining sensors read 0 instead of repeating the last field.
            campi = {};
        } else {
            campi.remove_prefix(fine + 1);
        }
    }
    return v;
}

TDspScannerMietitrebbia::TDspScannerMietitrebbia(Dipendenze d) : TDspSeriale(d.Base), d_(std::move(d)) {}

TDspScannerMietitrebbia::~TDspScannerMietitrebbia() { FermaLavoratore(); }

double TDspScannerMietitrebbia::AreaTotale() const
{
    std::lock_guard l(m_);
    return media_.AreaTotale;
}

std::int32_t TDspScannerMietitrebbia::AreaLetture() const
{
    std::lock_guard l(m_);
    return media_.AreaLetture;
}

double TDspScannerMietitrebbia::AreaMin() const
{
    // Without settings the limit falls back to the default of a freshly built settings record.
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    return dev ? dev->AreaMin : TDspScannerMietitrebbiaDev{}.AreaMin;
}

double TDspScannerMietitrebbia::AreaMax() const
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    return dev ? dev->AreaMax : TDspScannerMietitrebbiaDev{}.AreaMax;
}

std::vector<double> TDspScannerMietitrebbia::SensUmid() const
{
    std::lock_guard l(m_);
    return sensUmid_;
}

bool TDspScannerMietitrebbia::RiconosciModelli()
{
    mod_.store(Montato(kModello050716));
    return mod_.load();
}

std::optional<PortaDispositivo> TDspScannerMietitrebbia::PortaCorrente() const
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev)
        return std::nullopt;
    return PortaDispositivo{dev->Porta, dev->BaudRate};
}

void TDspScannerMietitrebbia::Prepara()
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    std::lock_guard l(m_);
    // Ciclo takes the sensor count from this list's size, so a change of Utilizzati has no effect
    // until Prepara runs again.
    sensUmid_.assign(dev ? NumeroSensUmid(dev->Utilizzati) : 0, 0.0);
}

std::string TDspScannerMietitrebbia::ricevi(std::string_view porta, const std::string& richiesta, std::stop_token st)
{
    TPorteUsate* porte = Base().Porte;
    if (!porte)
        return {};
    // Flushed before writing, so that a late answer to the previous request isn't read as the
    // answer to this one.
    porte->SvuotaIngresso(porta);
    porte->ScritturaSuSeriale(porta, richiesta, false, true);
    return porte->LetturaRispostaTesto(
        porta,
        [](std::string_view t) {
            // The reply counts as complete once its last byte so far is a newline.
            return !t.empty() && t.back() == '\n' ? Completezza::Righe : Completezza::Incompleta;
        },
        std::move(st));
}

void TDspScannerMietitrebbia::Ciclo(std::string_view porta, std::stop_token st)
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev)
        return;
    if (dev->CmdScan.empty()) {
        std::lock_guard l(m_);
        media_ = MediaArea{};
    } else {
        const std::string r = ricevi(porta, dev->CmdScan, st);
        // After a stop request the reply may be cut short, so it is dropped before it can touch
        // the mean.
        if (st.stop_requested())
            return;
        std::lock_guard l(m_);
        MediaArea m = media_;
        // Read once, so the value that decides the restart is also the one that decides whether to
        // clear the request. If the reply is refused, the request stays pending for a later cycle.
        bool azzera = azzera_.load();
        if (ElaborazioneScanner(m, dev->CmdScan, r, azzera)) {
            // Served: the next reading adds to the new mean.
            if (azzera)
                azzera_.compare_exchange_strong(azzera, false);
            media_ = m;
        }
    }
    std::size_t sensori = 0;
    {
        std::lock_guard l(m_);
        sensori = sensUmid_.size();
    }
    if (dev->CmdSens.empty() || sensori == 0) {
        // The flag drops before the values are zeroed, and below it rises after the new ones are
        // stored, so a raised flag doesn't announce values not yet written.
        usaUmidita_.store(false);
        std::lock_guard l(m_);
        std::fill(sensUmid_.begin(), sensUmid_.end(), 0.0);
        return;
    }
    const std::string r = ricevi(porta, dev->CmdSens, st);
    if (st.stop_requested())
        return;
    // An empty reply leaves the previous values and the flag as they were.
    if (const auto v = ElaborazioneSensUmid(r, sensori, dev->TensioneSuUmidita)) {
        std::lock_guard l(m_);
        sensUmid_ = *v;
        usaUmidita_.store(true);
    }
}

} // namespace velkor
