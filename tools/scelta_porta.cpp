/*
 * Reads and writes the device's fields through the pointers that d_.Campi returns for a given
 * tool, so the same code serves devices that keep them in different places. Riempi() stores the
 * offered rows, and the row numbers passed later to PortaCambiata() and IndirizzoCambiato() refer
 * to those stored lists. A port change stops the link, writes, then starts it; address and speed
 * changes are written first and followed by a full restart.
 */
#include "tools/scelta_porta.h"

#include <utility>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "positioning/liste_porte.h"

namespace velkor {

namespace {

constexpr std::string_view kPortaIncorporata = "COM1";

int serialiDellaMacchina(std::vector<std::string>& righe, const std::string& porta, const TDatiAttrezzo& t)
{
    const std::vector<std::string> gps = {t.GPSPort_1, t.GPSPort_2, t.GPSPort_3};
    return CreaListaSeriali(righe, porta, true, true, false, gps, SorgentePorte{});
}

} // namespace

SceltaPortaIndirizzo::SceltaPortaIndirizzo(DipendenzeSceltaPorta d) : d_(std::move(d)) {}

// The member pointer selects which text field to read. The result is nullopt without a tool,
// without Campi, or when the device has no such field, which differs from a field that is present
// but empty.
std::optional<std::string> SceltaPortaIndirizzo::letto(std::string* CampiPorta::*campo) const
{
    if (!d_.Attrezzo || !d_.Campi)
        return std::nullopt;
    const auto t = d_.Attrezzo->Corrente();
    if (!t)
        return std::nullopt;
    TDatiAttrezzo copia = *t; // the published tool is never changed in place
    const CampiPorta c = d_.Campi(copia);
    // The pointers in `c` lead into the local copy, so the text itself must be copied out before
    // returning.
    return c.*campo != nullptr ? std::optional<std::string>(*(c.*campo)) : std::nullopt;
}

// Does not test Attrezzo or Campi: callers must have done so, as Riempi() does through letto() and
// the two change methods do by their first test. A field the device lacks is skipped.
void SceltaPortaIndirizzo::scrivi(std::string* CampiPorta::*campo, const std::string& valore)
{
    d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) {
        if (std::string* s = d_.Campi(a).*campo)
            *s = valore;
    });
}

// The order is olive, stop, green, start, own colour, with missing callbacks passed over.
// Riavvia(true, false) gives olive, stop, own colour, which lets a caller write the new port
// before Riavvia(false, true).
void SceltaPortaIndirizzo::Riavvia(bool ferma, bool avvia)
{
    if (ferma) {
        if (d_.Colore)
            d_.Colore(kColoreOliva);
        if (d_.Ferma)
            d_.Ferma();
    }
    if (avvia) {
        if (d_.Colore)
            d_.Colore(kColoreVerde);
        if (d_.Avvia)
            d_.Avvia();
    }
    if (d_.Colore)
        d_.Colore(std::nullopt);
}

void SceltaPortaIndirizzo::Riempi(bool indirizzi)
{
    const auto porta = letto(&CampiPorta::Porta);
    const auto t = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    // Leaves the previous lists and choices untouched when there is no tool or no port field.
    if (!porta || !t)
        return;

    porte_.clear();
    portaScelta_ = d_.ListaSeriali ? d_.ListaSeriali(porte_, *porta) : serialiDellaMacchina(porte_, *porta, *t);
    if (portaScelta_ < 0 && !porte_.empty()) {
        // With rows for COM1 and COM3 and neither matching the tool's port, row 1 is taken and
        // COM3 is written; with COM1 alone, row 0 is taken. An empty list keeps the choice at -1
        // and restarts nothing.
        const bool saltaPrima = porte_.size() >= 2 && Upper(NomePortaDaVoce(porte_[0])) == kPortaIncorporata;
        const int riga = saltaPrima ? 1 : 0;
        Riavvia(true, false);
        scrivi(&CampiPorta::Porta, NomePortaDaVoce(porte_[static_cast<std::size_t>(riga)]));
        Riavvia(false, true);
        portaScelta_ = riga;
    }

    indirizzi_.clear();
    // Reset before the early return, so no old row number outlives the cleared list.
    indirizzoScelto_ = -1;
    if (!indirizzi)
        return;
    indirizzoScelto_ = CreaListaEthernet(indirizzi_, letto(&CampiPorta::Indirizzo).value_or(std::string()), false);
    if (indirizzoScelto_ < 0 && !indirizzi_.empty()) {
        scrivi(&CampiPorta::Indirizzo, indirizzi_.front());
        Riavvia(true, true);
        indirizzoScelto_ = 0;
    }
}

void SceltaPortaIndirizzo::PortaCambiata(int riga)
{
    // Three stored rows accept 0 to 2; the lower bound also turns away the -1 that stands for no
    // selection.
    if (!d_.Attrezzo || !d_.Campi || riga < 0 || riga >= static_cast<int>(porte_.size()))
        return;
    // The stop callback runs while the tool still names the old port, and the start callback once
    // it names the new one.
    Riavvia(true, false);
    scrivi(&CampiPorta::Porta, NomePortaDaVoce(porte_[static_cast<std::size_t>(riga)]));
    Riavvia(false, true);
    portaScelta_ = riga;
}

void SceltaPortaIndirizzo::IndirizzoCambiato(int riga)
{
    if (!d_.Attrezzo || !d_.Campi || riga < 0 || riga >= static_cast<int>(indirizzi_.size()))
        return;
    scrivi(&CampiPorta::Indirizzo, indirizzi_[static_cast<std::size_t>(riga)]);
    Riavvia(true, true);
    indirizzoScelto_ = riga;
}

std::vector<std::string> SceltaPortaIndirizzo::BaudRates()
{
    std::vector<std::string> v;
    OttieniListaBaudRate(v);
    return v;
}

std::string SceltaPortaIndirizzo::BaudRate() const
{
    if (!d_.Attrezzo || !d_.Campi)
        return {};
    const auto t = d_.Attrezzo->Corrente();
    if (!t)
        return {};
    // Campi needs a tool it may modify, so it gets a copy here as in letto().
    TDatiAttrezzo copia = *t;
    const CampiPorta c = d_.Campi(copia);
    return c.BaudRate != nullptr ? std::to_string(*c.BaudRate) : std::string();
}

void SceltaPortaIndirizzo::BaudRateScelto(const std::optional<std::string>& scelta)
{
    if (!d_.Attrezzo || !d_.Campi)
        return;
    // A cancelled chooser becomes 0 and so shares the path of an unusable speed: "9600" is stored
    // and restarts the link, while 0 stores nothing and restarts it only if RiavviaSeAnnullato is
    // set.
    const std::int32_t v = scelta ? LVal(*scelta) : 0;
    if (v > 0)
        d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) {
            if (std::int32_t* b = d_.Campi(a).BaudRate)
                *b = v;
        });
    if (v > 0 || d_.RiavviaSeAnnullato)
        Riavvia(true, true);
}

} // namespace velkor
