/*
 * Holds the logic behind the dosing settings window and the flow-meter calibration dialog. Reads
 * take the tool's current record through Corrente, and edits go through ModificaCorrente, with
 * field values first held to the range that EditorDi gives. The recognised box kind decides which
 * pages, lists and line fields apply, and it is asked for again at each query. Mostra must run
 * before the pages and the section strip match the box, since the constructor only sets up empty
 * ones. Calibration is steered by handing state numbers to the link, which does the counting
 * itself.
 */
#include "tools/fin_gest_dosaggio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "positioning/liste_porte.h"

namespace velkor {

namespace {

constexpr std::int32_t kLineaMassima = 99;

// The field values come straight from the record and may lie outside the editor's range. snprintf
// cuts the text at 63 characters, so even a huge number cannot run past the buffer.
std::string formatoDosaggio(double v, int decimali)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimali, v);
    return b;
}

} // namespace

void Trad_LoadGestDosaggio(Traduzioni& t)
{
    static constexpr std::pair<std::string_view, std::string_view> voci[] = {
        {"StrSections", "Sections"},
        {"StrPort", "Port"},
        {"StrIPAddress", "IP Address"},
        {"StrNozzleNumber", "Nozzle Number"},
        {"StrNozzleSpacing", "Nozzle Spacing"},
        {"StrIdealSprayingVolume", "Ideal Spraying Volume"},
        {"StrLineControl", "Line Control"},
        {"StrLineSections", "Line Sections"},
        {"StrGeneral", "General"},
        {"StrProportional", "Proportional"},
        {"StrCalibration", "Calibration"},
        {"StrFlowmeter", "Flowmeter"},
        {"StrNozzle", "Nozzle"},
        {"StrConfigurationNozzle", "Configuration Nozzle"},
        {"StrTestSingleNozzle", "Test Single Nozzle"},
        {"StrAreaMachine", "Area Machine"},
        {"StrTotalVolume", "Total Volume"},
        {"StrNodeType", "Node Type"},
        {"StrPassword", "Password"},
        {"StrChangeCode", "Change Code"},
        {"StrNewPassword", "New Password"},
        {"StrCancel", "Cancel"},
        {"StrOK", "OK"},
        {"StrSaveError", "The file could not be written"},
    };
    for (const auto& [codice, testo] : voci)
        t.Trad_AddVoice(codice, testo);
}

// ---- value editors

EditorDosaggio EditorDi(CampoDosaggio c, const TGestioneSezioniDev& dev)
{
    // Each entry gives minimum, maximum, the three steps, decimals, the integer flag and the zero
    // flag. The volume fields show no decimals but are not integers, so 250.4 stays 250.4 in the
    // record and is shown as 250.
    switch (c) {
    case CampoDosaggio::ImpLitro:
    case CampoDosaggio::ImpCalLitri: return {1, 10000, {1, 10, 100}, 0, true, false};
    case CampoDosaggio::NumeroUgelli: return {1, 100, {1, 10, 0}, 0, true, false};
    case CampoDosaggio::DistanzaUgelli: return {0.01, 100, {0.01, 0.1, 1}, 2, false, false};
    case CampoDosaggio::VolumeIdeale:
    case CampoDosaggio::LivelloAcqua: return {1, 10000, {1, 10, 100}, 0, false, false};
    case CampoDosaggio::TestUgello:
        // The upper limit follows the nozzle count, so 12 nozzles give a range of 1 to 12. With a
        // count of 0 the limit is held at 1, because std::clamp in ImpostaCampo needs the minimum
        // not to exceed the maximum.
        return {1, static_cast<double>(std::max(1, dev.NumeroUgelli)), {1, 10, 0}, 0, true, true};
    }
    return {};
}

double ValoreDi(CampoDosaggio c, const TGestioneSezioniDev& dev)
{
    switch (c) {
    case CampoDosaggio::ImpLitro: return dev.ImpLitro;
    case CampoDosaggio::ImpCalLitri: return dev.ImpCalLitri;
    case CampoDosaggio::NumeroUgelli: return dev.NumeroUgelli;
    case CampoDosaggio::DistanzaUgelli: return dev.DistanzaUgelli;
    case CampoDosaggio::VolumeIdeale: return dev.VolumeIdeale;
    case CampoDosaggio::LivelloAcqua: return dev.LivelloAcqua;
    case CampoDosaggio::TestUgello: return dev.TestUgello;
    }
    return 0.0;
}

void ImpostaCampo(CampoDosaggio c, TGestioneSezioniDev& dev, double v)
{
    // The range is taken from the record before it changes, so a test nozzle number is checked
    // against the nozzle count stored at that moment.
    const EditorDosaggio e = EditorDi(c, dev);
    // A NaN would pass through std::clamp unchanged, and converting it to an integer is undefined.
    // Both infinities also end at the minimum, so a positive infinity does not become the maximum.
    if (!std::isfinite(v))
        v = e.Min;
    v = std::clamp(v, e.Min, e.Max);
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The clamp comes first, and
    // the integer fields have whole-number limits, so rounding cannot leave the range. The fields
    // stored as double ignore this value.
    const auto intero = static_cast<std::int32_t>(std::nearbyint(v));
    switch (c) {
    case CampoDosaggio::ImpLitro: dev.ImpLitro = intero; break;
    case CampoDosaggio::ImpCalLitri: dev.ImpCalLitri = intero; break;
    case CampoDosaggio::NumeroUgelli: dev.NumeroUgelli = intero; break;
    case CampoDosaggio::DistanzaUgelli: dev.DistanzaUgelli = v; break;
    case CampoDosaggio::VolumeIdeale: dev.VolumeIdeale = v; break;
    case CampoDosaggio::LivelloAcqua: dev.LivelloAcqua = v; break;
    case CampoDosaggio::TestUgello: dev.TestUgello = intero; break;
    }
}

std::string TestoDi(CampoDosaggio c, const TGestioneSezioniDev& dev)
{
    const EditorDosaggio e = EditorDi(c, dev);
    if (e.Intero)
        return std::to_string(static_cast<std::int32_t>(ValoreDi(c, dev)));
    return formatoDosaggio(ValoreDi(c, dev), e.Decimali);
}

// ---- ports and addresses

PorteDosaggio::PorteDosaggio(const DipendenzeFinDosaggio& d)
    : SceltaPortaIndirizzo([&d] {
          // The base class needs its dependencies before this constructor's body runs, so a lambda
          // called on the spot builds them. Its reference to d is used only during that call.
          DipendenzeSceltaPorta c;
          c.Attrezzo = d.Attrezzo;
          // The addresses are worked out anew for whichever record is passed in. They point inside
          // that record and must not be kept longer than it lives.
          c.Campi = [](TDatiAttrezzo& t) {
              return CampiPorta{&t.GestioneSezioniDev.Porta, &t.GestioneSezioniDev.Indir,
                                &t.GestioneSezioniDev.BaudRate};
          };
          c.Ferma = d.Ferma;
          c.Avvia = d.Avvia;
          c.Colore = d.Colore;
          c.ListaSeriali = d.ListaSeriali;
          c.RiavviaSeAnnullato = true;
          return c;
      }())
{
}

// ---- the section strip

StrisciaSezioni::StrisciaSezioni(int sezioni, int spazio) : sezioni_(std::max(0, sezioni)), spazio_(std::max(0, spazio))
{
    // Columns that fit: the k-th ends, with its gap, k steps plus one gap
    // right of the left arrow.
    const int stanno = std::max(0, (spazio_ - kSpazioColonne) / kPassoColonne);
    // With the default 456 pixels, (456 - 8) / 56 gives 8 columns, so 12 sections can scroll 4
    // steps. With 8 sections or fewer the result is held at 0, which also hides the arrows.
    massimo_ = std::max(0, sezioni_ - stanno);
}

// The position stays between 0 and massimo_, so a press at either end changes nothing.
void StrisciaSezioni::Sinistra() { posizione_ = std::clamp(posizione_ - 1, 0, massimo_); }
void StrisciaSezioni::Destra() { posizione_ = std::clamp(posizione_ + 1, 0, massimo_); }

// At position 2, section 3 is the first shown, with its left edge at 8. Section 2 then gets -48,
// which ColonnaVisibile rejects.
int StrisciaSezioni::Left(int n) const { return kSpazioColonne + (n - posizione_ - 1) * kPassoColonne; }

bool StrisciaSezioni::ColonnaVisibile(int n) const
{
    if (n < 1 || n > sezioni_)
        return false;
    const int left = Left(n);
    // The right gap counts as part of the column. In 456 pixels at position 0, section 8 starts at
    // 400 and ends with its gap at exactly 456, so it shows, while section 9 starts at 456 and
    // does not.
    return left >= kSpazioColonne && left + kLarghezzaColonna + kSpazioColonne <= spazio_;
}

// ---- the dosing window

TFinGestDosaggio::TFinGestDosaggio(DipendenzeFinDosaggio d, int spazioStriscia)
    : d_(std::move(d)), spazio_(spazioStriscia)
{
}

// Without a callback the answer is a default TipiSezioni, so callers need no check of their own.
TipiSezioni TFinGestDosaggio::tipi() const { return d_.Tipi ? d_.Tipi() : TipiSezioni{}; }

// The shared pointer keeps the record alive while the caller reads it. It is null when there is no
// tool, so each caller has to test it.
std::shared_ptr<const TDatiAttrezzo> TFinGestDosaggio::Corrente() const
{
    return d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
}

bool TFinGestDosaggio::Sprayer1() const { return tipi().Ha(TipoSezioni::Sprayer1); }
bool TFinGestDosaggio::Sprayer2() const { return tipi().Ha(TipoSezioni::Sprayer2); }

void TFinGestDosaggio::Mostra()
{
    titolo_ = "Ombrivo - Sprayer - " + Trad_Fai("StrSections");
    // The kind is read once here, so both page decisions below rest on the same answer even if the
    // link recognises another box meanwhile.
    const TipiSezioni k = tipi();
    pagine_ = GiroPagine(kPagine);
    pagine_.Visibile(PaginaLinee, k.Ha(TipoSezioni::Sprayer1) || k.Ha(TipoSezioni::Sprayer2));
    pagine_.Visibile(PaginaAuto, k.Ha(TipoSezioni::Sprayer3));
    pagine_.Attiva(PaginaDosaggio);
    porte_.Riempi(true);
    // The strip is replaced, which puts the scroll position back to 0. The section count is taken
    // at this moment, so a later change reaches the strip at the next Mostra.
    striscia_ = StrisciaSezioni(d_.SezioniTotali ? d_.SezioniTotali() : 0, spazio_);
}

std::string TFinGestDosaggio::EtichettaPorta() const
{
    return Trad_Fai(tipi().ModEthernet() ? "StrIPAddress" : "StrPort");
}

bool TFinGestDosaggio::PortaVisibile() const { return tipi().ModSerial(); }
bool TFinGestDosaggio::IndirizzoVisibile() const { return tipi().ModEthernet(); }

std::int32_t TFinGestDosaggio::Linea(LineaDosaggio l, int n) const
{
    const auto t = Corrente();
    if (!t)
        return 0;
    // This pointer leads into the record that t owns, so t has to stay in scope as long as dev is
    // used.
    const TGestioneSezioniDev* dev = &t->GestioneSezioniDev;
    // A Sprayer1 box uses the SezDosage fields for the general line and the sections, and other
    // boxes use the SezSprayer ones. ImpostaLinea must choose in the same way, or an edit would
    // land in a field that is not shown.
    const bool s1 = Sprayer1();
    switch (l) {
    case LineaDosaggio::Generale: return s1 ? dev->SezDosageG : dev->SezSprayerG;
    case LineaDosaggio::P: return dev->SezDosageP;
    case LineaDosaggio::P1: return dev->SezSprayerP1;
    case LineaDosaggio::P2: return dev->SezSprayerP2;
    case LineaDosaggio::Sezione:
        // Sections count from 1 and the array from 0, so section 1 reads element 0. The default n
        // of 0 gives 0 here.
        if (n < 1 || n > TGestioneSezioniDev::kNumSezioni)
            return 0;
        return s1 ? dev->SezDosageN[static_cast<std::size_t>(n - 1)]
                  : dev->SezSprayerN[static_cast<std::size_t>(n - 1)];
    }
    return 0;
}

bool TFinGestDosaggio::LineaVisibile(LineaDosaggio l) const
{
    switch (l) {
    case LineaDosaggio::P: return Sprayer1();
    case LineaDosaggio::P1:
    case LineaDosaggio::P2: return Sprayer2();
    default: return true;
    }
}

void TFinGestDosaggio::ImpostaLinea(LineaDosaggio l, int n, std::int32_t v)
{
    if (!d_.Attrezzo)
        return;
    // A section number outside the array is refused before ModificaCorrente is called, so no edit
    // is started for it.
    if (l == LineaDosaggio::Sezione && (n < 1 || n > TGestioneSezioniDev::kNumSezioni))
        return;
    // Values are held rather than refused: 120 is stored as 99 and -5 as 0.
    v = std::clamp(v, 0, kLineaMassima);
    // The kind is asked before the edit begins, so the Tipi callback does not run inside it.
    const bool s1 = Sprayer1();
    d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) {
        TGestioneSezioniDev& dev = a.GestioneSezioniDev;
        switch (l) {
        case LineaDosaggio::Generale: (s1 ? dev.SezDosageG : dev.SezSprayerG) = v; break;
        case LineaDosaggio::P: dev.SezDosageP = v; break;
        case LineaDosaggio::P1: dev.SezSprayerP1 = v; break;
        case LineaDosaggio::P2: dev.SezSprayerP2 = v; break;
        case LineaDosaggio::Sezione:
            (s1 ? dev.SezDosageN : dev.SezSprayerN)[static_cast<std::size_t>(n - 1)] = v;
            break;
        }
    });
}

bool TFinGestDosaggio::Auto(int k) const
{
    const auto t = Corrente();
    if (!t)
        return false;
    const TGestioneSezioniDev* dev = &t->GestioneSezioniDev;
    switch (k) {
    case 0: return dev->GeneraleAuto;
    case 1: return dev->SezioniAuto;
    case 2: return dev->ProporzionaleAuto;
    default: return false;
    }
}

void TFinGestDosaggio::InvertiAuto(int k)
{
    // The range test is needed because the choice below would treat other numbers as the
    // proportional switch.
    if (!d_.Attrezzo || k < 0 || k > 2)
        return;
    d_.Attrezzo->ModificaCorrente([k](TDatiAttrezzo& a) {
        TGestioneSezioniDev& dev = a.GestioneSezioniDev;
        bool& b = k == 0 ? dev.GeneraleAuto : k == 1 ? dev.SezioniAuto : dev.ProporzionaleAuto;
        b = !b;
    });
}

void TFinGestDosaggio::Imposta(CampoDosaggio c, double v)
{
    // The range check runs inside the edit, on the very record being changed, so the limit for the
    // test nozzle comes from that record's own count.
    if (d_.Attrezzo)
        d_.Attrezzo->ModificaCorrente([c, v](TDatiAttrezzo& a) { ImpostaCampo(c, a.GestioneSezioniDev, v); });
}

void TFinGestDosaggio::IniziaTaratura()
{
    if (d_.ImpostaTaratura)
        d_.ImpostaTaratura(1);
}

// ---- the calibration dialog

TFinCalibrazioneFlussometro::TFinCalibrazioneFlussometro(DipendenzeFinDosaggio d) : d_(std::move(d))
{
    // The text is taken from the record once, at construction. Afterwards it changes through
    // TestoTaratura alone, and without a tool it starts empty.
    const auto t = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    if (t)
        testo_ = std::to_string(t->GestioneSezioniDev.ImpLitro);
}

std::string TFinCalibrazioneFlussometro::Titolo() const
{
    return Trad_Fai("StrCalibration") + " " + Trad_Fai("StrFlowmeter");
}

std::int32_t TFinCalibrazioneFlussometro::Litri() const
{
    const auto t = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    return t ? t->GestioneSezioniDev.ImpCalLitri : 0;
}

std::string TFinCalibrazioneFlussometro::Volume() const { return std::to_string(Litri()) + " Ltr."; }

EditorDosaggio TFinCalibrazioneFlussometro::EditorVolume() const
{
    // A default record is enough, because the range for this field is a fixed 1 to 10000 and does
    // not depend on the tool.
    return EditorDi(CampoDosaggio::ImpCalLitri, TGestioneSezioniDev{});
}

void TFinCalibrazioneFlussometro::VolumeScelto(double v)
{
    // The volume is stored before state 4 is set, so a link that restarts at once finds the new
    // volume.
    if (d_.Attrezzo)
        d_.Attrezzo->ModificaCorrente(
            [v](TDatiAttrezzo& a) { ImpostaCampo(CampoDosaggio::ImpCalLitri, a.GestioneSezioniDev, v); });
    if (d_.ImpostaTaratura)
        d_.ImpostaTaratura(4);
}

void TFinCalibrazioneFlussometro::Conferma()
{
    // No field is written here. The dialog only passes the state on, and without a callback
    // nothing happens.
    if (d_.ImpostaTaratura)
        d_.ImpostaTaratura(2);
}

void TFinCalibrazioneFlussometro::Annulla()
{
    if (d_.ImpostaTaratura)
        d_.ImpostaTaratura(3);
}

} // namespace velkor
