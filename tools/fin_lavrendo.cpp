/*
 * Applies the edits of the simplified tool window to the current tool at once and restarts the
 * devices they concern. Mostra must come first: it sets the sprayer's name and the port rows, and
 * keeps the configuration found at opening in originale_. Annulla publishes that configuration
 * again, while Conferma compares against it to decide whether the open job needs a copy. The
 * callbacks are optional and are tested before each call.
 */
#include "tools/fin_lavrendo.h"

#include <algorithm>

#include "core/attrezzo.h"
#include "core/traduzioni.h"
#include "tools/fin_campitor.h"
#include "tools/tool_file.h"

namespace velkor {

TFinLavrendo::TFinLavrendo(DipendenzeFinLavrendo d) : d_(std::move(d)) {}

std::shared_ptr<const TDatiAttrezzo> TFinLavrendo::corrente() const
{
    return d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
}

void TFinLavrendo::Mostra()
{
    // Stored language-neutral, like every device slot.
    nomeSprayer_ = NomeDispositivoCanonico("Ombrivo - Sprayer 3 - " + Trad_Fai("StrSections"));
    if (!d_.Attrezzo)
        return;
    // Kept for Annulla, which publishes the old configuration at this position.
    indice_ = d_.Attrezzo->Stato()->ListaIndexAttrezzoCorrente;
    originale_ = corrente();
    if (!originale_)
        return;
    porte_ = d_.ListaSeriali ? d_.ListaSeriali() : std::vector<std::string>{};
    // With no ports listed, the configured one becomes the single row, so the chooser still has
    // something to show.
    if (porte_.empty())
        porte_.push_back(originale_->GPSPort_1);
    const int n = IndicePorta(porte_, originale_->GPSPort_1);
    portaScelta_ = RegolaPortaRicevitore1(porte_, n, d_.NoForcePorts);
    // When the rule picks another row than the configured port's, opening the window already
    // changes the tool. originale_ was taken earlier, so Cancel undoes this as well.
    if (portaScelta_ != n && portaScelta_ >= 0)
        PortaCambiata(portaScelta_);
}

void TFinLavrendo::PortaCambiata(int riga)
{
    if (riga < 0 || riga >= static_cast<int>(porte_.size()))
        return;
    portaScelta_ = riga;
    const std::string porta = PortaDaVoce(porte_[riga]);
    const std::int32_t bt = TipoBluetooth(EtichettaDaVoce(porte_[riga]));
    // Port and Bluetooth type come from the same row and are stored in one edit, before the
    // channels are reopened, so that the new values are in place by then.
    d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) {
        a.GPSPort_1 = porta;
        a.GPSBluetooth_1 = bt;
    });
    if (d_.AggAntennaGPS)
        d_.AggAntennaGPS(0);
}

void TFinLavrendo::ImpostaDistanzaAsseSterzo(double v)
{
    // No negative distance here: -5 is stored as 0.
    d_.Attrezzo->ModificaCorrente([v](TDatiAttrezzo& a) { a.GPSDistAsseSterzo = std::clamp(v, 0.0, 100.0); });
}

void TFinLavrendo::ImpostaDistanzaPtLavoro(double v)
{
    // Either sign is accepted here: -150 is stored as -100.
    d_.Attrezzo->ModificaCorrente([v](TDatiAttrezzo& a) { a.GPSDistPtLavoro = std::clamp(v, -100.0, 100.0); });
}

bool TFinLavrendo::sprayerOfferto() const
{
    const auto t = corrente();
    if (!t)
        return false;
    const ContestoEdizione ctx = d_.Edizione ? d_.Edizione() : ContestoEdizione{};
    return NomeDispositivoInLista(nomeSprayer_, OttieniDispAttrezzature(ctx, t->Attrezzatura, {kCatSezioni}));
}

// An empty slot needs no removal. A filled one goes when it holds another device, and also when it
// holds the sprayer but the sprayer is not offered for this implement.
bool TFinLavrendo::slotDaTogliere() const
{
    const auto t = corrente();
    if (!t || t->DevAttrezzatura[0].empty())
        return false;
    const std::vector<std::string> offerti{nomeSprayer_};
    return !sprayerOfferto() || !NomeDispositivoInLista(t->DevAttrezzatura[0], offerti);
}

// Any content counts as present: with another device in the slot, the first click empties it and
// the second puts the sprayer in.
void TFinLavrendo::SprayerClick()
{
    d_.Attrezzo->ModificaCorrente([this](TDatiAttrezzo& a) {
        a.DevAttrezzatura[0] = a.DevAttrezzatura[0].empty() ? nomeSprayer_ : std::string();
    });
    if (d_.RiavviaSezioni)
        d_.RiavviaSezioni();
}

// Follows the running controller, not the content of the slot.
bool TFinLavrendo::SprayerSpuntato() const { return d_.SezioniAttive && d_.SezioniAttive(); }

bool TFinLavrendo::RigheSezioniVisibili() const
{
    const ContestoEdizione e = d_.Edizione ? d_.Edizione() : ContestoEdizione{};
    // In mode 6, 0 passes hide the rows and 1 pass shows them; outside modes 6 and 8 the passes do
    // not matter.
    return !((e.Modalita == 6 || e.Modalita == 8) && e.PiantaPaliPassate < 1);
}

bool TFinLavrendo::ImpostaSprayerVisibile() const { return SprayerSpuntato() && RigheSezioniVisibili(); }

bool TFinLavrendo::ApreDosaggio() const
{
    return d_.ModDosaggio && d_.ModDosaggio() && !(d_.ModUgelli && d_.ModUgelli());
}

// Must list the same things Conferma removes; slotDaTogliere is shared for that reason.
std::vector<std::string> TFinLavrendo::DaRimuovere() const
{
    std::vector<std::string> v;
    const auto t = corrente();
    if (!t)
        return v;
    if (!t->GPSPort_2.empty())
        v.push_back("GPS 2: " + t->GPSPort_2);
    if (!t->GPSPort_3.empty())
        v.push_back("GPS 3: " + t->GPSPort_3);
    if (slotDaTogliere())
        v.push_back(Trad_Fai("StrDevice") + " " + Trad_Fai("StrTool") + " 1: " +
                    NomeDispositivoVisibile(t->DevAttrezzatura[0]));
    return v;
}

bool TFinLavrendo::Conferma()
{
    const auto t = corrente();
    if (!t)
        return false;
    // Both conditions are taken before the edit clears the fields they test, because the restarts
    // below still need them.
    const bool ricevitori = !t->GPSPort_2.empty() || !t->GPSPort_3.empty();
    const bool slot = slotDaTogliere();
    if (ricevitori || slot)
        d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) {
            if (ricevitori) {
                a.GPSPort_2.clear();
                a.GPSPort_3.clear();
                a.GPSBluetooth_2 = 0;
                a.GPSBluetooth_3 = 0;
            }
            if (slot)
                a.DevAttrezzatura[0].clear();
        });
    if (ricevitori && d_.AggAntennaGPS)
        d_.AggAntennaGPS(0);
    if (slot && d_.RiavviaSezioni)
        d_.RiavviaSezioni();
    // The job keeps its tool when the window changed nothing.
    if (const auto ora = corrente(); d_.CopiaNelLavoro && ora && (!originale_ || !(*ora == *originale_)))
        d_.CopiaNelLavoro(*ora);
    // The file is written even when nothing changed, and the result is that of the writing.
    return ToolFileSaveList(d_.DirDrv, *d_.Attrezzo);
}

void TFinLavrendo::Annulla()
{
    const auto t = corrente();
    if (!t || !originale_)
        return;
    // Compared before publishing, since afterwards nothing would differ. Receiver 1 is enough:
    // receivers 2 and 3 are cleared by Conferma alone.
    const bool porte = t->GPSPort_1 != originale_->GPSPort_1 || t->GPSBluetooth_1 != originale_->GPSBluetooth_1;
    const bool slot = t->DevAttrezzatura[0] != originale_->DevAttrezzatura[0];
    // A copy is published, so originale_ stays intact. The restarts follow it so that they come
    // after the old values are back.
    d_.Attrezzo->Pubblica(indice_, std::make_unique<TDatiAttrezzo>(*originale_));
    if (porte && d_.AggAntennaGPS)
        d_.AggAntennaGPS(0);
    if (slot && d_.RiavviaSezioni)
        d_.RiavviaSezioni();
}

} // namespace velkor
