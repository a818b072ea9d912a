/*
 * Holds the state and rules behind the pole planter's settings windows: serial ports, network
 * addresses, board commands, force limits, output tests and indicator boards. Each window loads
 * its values from the tool's current record, keeps them in range while the operator changes them,
 * and writes them back through ModificaCorrente. The main window and the indicator window write at
 * once and restart the boards around connection changes, while the limit windows work on private
 * copies until Salva is called. The main and test windows reach the running planter through
 * ControlloreFinestrePali, so the controller and the tool object must outlive them.
 */
#include "piledriver/finestre_pianta_pali.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"

namespace velkor {

namespace {

struct TestoPali {
    std::string_view Codice;
    std::string_view Inglese;
};

// One table serves two uses: Trad_LoadPiantaPali registers it with the translations, and
// TestoPiantaPali falls back on it when no translation comes back. A code added here is therefore
// covered in both places.
constexpr TestoPali kTestiPali[] = {
    {"StrPort", "Port"},
    {"StrIPAddress", "IP Address"},
    {"StrCommand", "Command"},
    {"StrWait", "Wait"},
    {"StrProportional", "Proportional"},
    {"StrCenterBubble", "Center the bubble"},
    {"StrInclinometer", "Inclinometer"},
    {"StrCenteringPointParameters", "Centering point parameters"},
    {"StrInclinationParameters", "Inclination parameters"},
    {"StrForceSetting", "Force setting"},
    {"StrForce", "Force"},
    {"StrPlantPosition", "Plant position"},
    {"StrBeep", "Beep"},
    {"StrSingle", "Single"},
    {"StrContinuous", "Continuous"},
    {"StrPrecision", "Precision"},
    {"StrElevate", "Elevate"},
    {"StrPicketPosition", "Picket position"},
    {"StrShufOffLeadSpeed", "Shut off the auto lead when the speed over"},
    {"StrShufOffLeadBubble", "Shut off the auto lead when it is on line"},
    {"StrShufOffLeadPicket", "Shut off the auto lead when the picket goes down"},
    {"StrLockDescend", "Lock auto descend"},
    {"StrEnableAscent", "Enable auto ascent and releases pole magnet"},
    {"StrHeightPosition", "Height position"},
    {"StrReverse", "Reverse"},
    {"StrPulses", "Pulses"},
    {"StrSecond", "Secondo"},
    {"StrMultipleChannels", "Multiple channels"},
    {"StrAngle", "Angle"},
};

// The lookups of this unit, so the program's text check finds each code.
std::string testo(std::string_view codice) { return TestoPiantaPali(codice); }

// Gives one decimal, so 4.25 km/h or cm is shown with a single digit after the mark. The mark
// itself follows the C locale, as with any snprintf.
std::string formato1(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

std::vector<std::string> indirizziBolla() { return {"0", "1", "2", "3", "4", "5"}; }
// The first entry is empty so that a bubble can be left without an axis.
std::vector<std::string> assiBolla() { return {"", "X", "Y"}; }

// Adapter that forwards each call unchanged to the real controller, so the windows depend on the
// interface and not on TPiantaPali itself.
class ControlloreDiPianta final : public ControlloreFinestrePali {
public:
    explicit ControlloreDiPianta(TPiantaPali& c) : c_(c) {}
    StatoControllorePali Stato() const override { return c_.Stato(); }
    void DisattThread() override { c_.DisattThread(); }
    void AttivaThread() override { c_.AttivaThread(); }
    bool Automatico(GruppoAuto g) const override { return c_.Automatico(g); }
    void ImpostaAutomatico(GruppoAuto g, bool on) override { c_.ImpostaAutomatico(g, on); }
    void ImpostaFaseTest(bool on) override { c_.ImpostaFaseTest(on); }
    void AssegnaTest(const std::string& uscita) override { c_.AssegnaTest(uscita); }
    void RilasciaTest() override { c_.RilasciaTest(); }
    LettureAssi LettureBolla(bool trattore, bool gradi) const override { return c_.LettureBolla(trattore, gradi); }

private:
    // Not owned: the controller must live longer than this adapter and than the windows that use
    // it.
    TPiantaPali& c_;
};

bool canaleAssegnato(const MappaCanali& m, AzCnl a) { return m[a].Assegnata(); }

} // namespace

void Trad_LoadPiantaPali(Traduzioni& t)
{
    for (const TestoPali& x : kTestiPali)
        t.Trad_AddVoice(x.Codice, x.Inglese);
}

// Looks a code up in three steps: the active translation, then the English table, then the code
// itself. A caller thus gets a readable label even before the translations are loaded, and an
// unknown code shows up as its own name.
std::string TestoPiantaPali(std::string_view codice)
{
    std::string t = Trad_Fai(codice);
    if (!t.empty())
        return t;
    for (const TestoPali& x : kTestiPali)
        if (x.Codice == codice)
            return std::string(x.Inglese);
    return std::string(codice);
}

// The caller owns the returned adapter but not the controller behind it.
std::unique_ptr<ControlloreFinestrePali> ControlloreFinestreDi(TPiantaPali& controllore)
{
    return std::make_unique<ControlloreDiPianta>(controllore);
}

// ======================================================================
// The planter settings window

TFinPiantaPali::TFinPiantaPali(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, SorgentePorte porte,
                               std::function<void(ColoreRiavvio)> colore)
    : attrezzo_(attrezzo), ctl_(controllore), sorgente_(std::move(porte)), colore_(std::move(colore))
{
    // Fills the cached settings, controller state and board types, so the getters have data before
    // Mostra is called. The lists of ports and addresses are still built by Mostra.
    Aggiorna();
}

// The one way this window changes the record. The change is applied to the current tool and then
// read back into dev_, so later tests in the same method see the new values. It refreshes neither
// stato_ nor the board types; callers that need those call Aggiorna afterwards.
void TFinPiantaPali::modifica(const std::function<void(TPiantaPaliDev&)>& f)
{
    attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { f(t.PiantaPaliDev); });
    if (const auto t = attrezzo_.Corrente())
        dev_ = t->PiantaPaliDev;
}

void TFinPiantaPali::Aggiorna()
{
    // With no current tool, dev_ keeps its last contents instead of being reset.
    if (const auto t = attrezzo_.Corrente())
        dev_ = t->PiantaPaliDev;
    stato_ = ctl_.Stato();
    // The board types depend on both the configuration and the settings, so they are worked out
    // last, from the fresh stato_ and dev_. campoIntero and Editor use them as table rows.
    tipoScheda_ = SchedaUtilizzata(stato_.Cfg, dev_);
    alterScheda_ = SchedaAlternativa(stato_.Cfg, dev_);
}

std::string TFinPiantaPali::Titolo() const
{
    const auto t = attrezzo_.Corrente();
    return t ? t->Attrezzatura : std::string();
}

// Stops the boards, starts them, or does both in that order, showing olive while stopping and
// green while starting. Callers split it into (true, false) and (false, true) to change settings
// while the boards are stopped, or pass (true, true) to restart them after a change.
void TFinPiantaPali::AggThread(bool disatt, bool attiva)
{
    if (disatt) {
        if (colore_)
            colore_(ColoreRiavvio::Oliva);
        ctl_.DisattThread();
    }
    if (attiva) {
        if (colore_)
            colore_(ColoreRiavvio::Verde);
        ctl_.AttivaThread();
    }
    // The colour goes back to normal after either half, so a stop followed by a separate start
    // shows normal in between.
    if (colore_)
        colore_(ColoreRiavvio::Normale);
    // Stopping or starting can change what the controller reports, so the cached state is read
    // again here. The board types are not, which is why callers often follow with Aggiorna.
    stato_ = ctl_.Stato();
}

// Opens the window on the base page. The bubble list comes last because its choices are the board
// addresses, which the earlier steps may have corrected; the closing Aggiorna then picks up the
// board types that result.
void TFinPiantaPali::Mostra()
{
    attiva_ = Pagina::Base;
    Aggiorna();
    caricaPorte();
    caricaCmd();
    caricaIndirizzi();
    caricaBolla();
    Aggiorna();
}

// Builds both port lists and repairs the stored choice when it is not in a list or when both
// boards name the same port. Nothing is written and no board is stopped if the stored ports are
// still good.
void TFinPiantaPali::caricaPorte()
{
    const auto t = attrezzo_.Corrente();
    std::vector<std::string> gps;
    if (t)
        gps = {t->GPSPort_1, t->GPSPort_2, t->GPSPort_3};
    porte1_.clear();
    porte2_.clear();
    int n1 = CreaListaSeriali(porte1_, dev_.Porta1, true, true, false, gps, sorgente_);
    int n2 = CreaListaSeriali(porte2_, dev_.Porta2, true, true, true, gps, sorgente_);
    std::string p1 = dev_.Porta1, p2 = dev_.Porta2;
    bool cambiato = false;
    // A negative index means the stored port was not matched. The first entry is taken, except
    // that COM1 is passed over when there is another: with COM1 and COM3 listed the choice is
    // index 1, COM3.
    if (n1 < 0 && !porte1_.empty()) {
        n1 = porte1_.size() >= 2 && Upper(NomePortaDaVoce(porte1_[0])) == "COM1" ? 1 : 0;
        p1 = NomePortaDaVoce(porte1_[static_cast<std::size_t>(n1)]);
        cambiato = true;
    }
    if (n2 < 0 && !porte2_.empty()) {
        n2 = 0;
        p2 = NomePortaDaVoce(porte2_[0]);
        cambiato = true;
    }
    // Two boards may not share a port, and names are compared without regard to case. Port 1 wins
    // and port 2 falls back to the first entry of its list.
    if (Upper(p1) == Upper(p2) && !porte2_.empty()) {
        n2 = 0;
        p2 = NomePortaDaVoce(porte2_[0]);
        // If port 2 already holds that first entry, the fallback alone is no change and must not
        // cause a restart.
        cambiato = cambiato || p2 != dev_.Porta2;
    }
    indPorta1_ = n1;
    indPorta2_ = n2;
    // A LAN machine does not use the ports: they are fixed when the
    // operator turns to a serial machine, without stopping its boards now.
    if (!cambiato || !stato_.Cfg.ModSerial)
        return;
    // The boards are stopped before the ports are rewritten and started after, so they do not run
    // while the record is half way between old and new ports.
    AggThread(true, false);
    modifica([&](TPiantaPaliDev& d) {
        d.Porta1 = p1;
        d.Porta2 = p2;
    });
    AggThread(false, true);
}

// Same idea as caricaPorte for network addresses: an address not found in its list is replaced by
// the first entry, and a second address equal to the first is cleared.
void TFinPiantaPali::caricaIndirizzi()
{
    indirizzi1_.clear();
    indirizzi2_.clear();
    int n1 = CreaListaEthernet(indirizzi1_, dev_.Indirizzo1, false);
    int n2 = CreaListaEthernet(indirizzi2_, dev_.Indirizzo2, true);
    std::string i1 = dev_.Indirizzo1, i2 = dev_.Indirizzo2;
    if (n1 < 0) {
        n1 = 0;
        i1 = indirizzi1_[0];
    }
    if (n2 < 0) {
        n2 = 0;
        i2 = indirizzi2_[0];
    }
    // This also catches two empty addresses, where clearing the second changes nothing.
    if (i1 == i2) {
        n2 = 0;
        i2.clear();
    }
    indIndirizzo1_ = n1;
    indIndirizzo2_ = n2;
    // Comparing the result with the stored pair avoids a write and a restart each time the window
    // is shown.
    if (i1 == dev_.Indirizzo1 && i2 == dev_.Indirizzo2)
        return;
    modifica([&](TPiantaPaliDev& d) {
        d.Indirizzo1 = i1;
        d.Indirizzo2 = i2;
    });
    AggThread(true, true);
}

// Settles the two commands and sets cmdModificato_, which has three states: 0 while loading, when
// CambiaCmd ignores edits; 1 when nothing is pending; 2 when an edit is stored but the boards have
// not been restarted for it.
void TFinPiantaPali::caricaCmd()
{
    cmdModificato_ = 0;
    if (dev_.Cmd1 == dev_.Cmd2 && dev_.Porta2.empty() && !dev_.Cmd2.empty()) {
        // A second board on port 1 needs a command of its own.
        modifica([](TPiantaPaliDev& d) { d.Cmd2.clear(); });
        AggThread(true, true);
    }
    cmdModificato_ = 1;
}

// Lists the boards that can carry the bubble sensor: an empty entry for none, the first board, and
// the second one only when the channel map uses two boards. Call it after any change of port,
// address or command.
void TFinPiantaPali::caricaBolla()
{
    bolla_ = {""};
    const std::string a1 = OttieniIndirizzo1(stato_.Cfg, dev_);
    const std::string a2 = OttieniIndirizzo2(stato_.Cfg, dev_);
    if (!a1.empty())
        bolla_.push_back(a1);
    if (!a2.empty() && stato_.Mappa.DoppiaScheda())
        bolla_.push_back(a2);
    // A stored address that has left the list is cleared, for example when the second board is no
    // longer in use, so that the setting does not point to a missing board.
    if (std::find(bolla_.begin(), bolla_.end(), dev_.IndirBolla) == bolla_.end())
        modifica([](TPiantaPaliDev& d) { d.IndirBolla.clear(); });
}

// Falls back to 0, the empty entry, if the stored address is not in the list.
int TFinPiantaPali::IndiceBolla() const
{
    const auto it = std::find(bolla_.begin(), bolla_.end(), dev_.IndirBolla);
    return it == bolla_.end() ? 0 : static_cast<int>(it - bolla_.begin());
}

// Stores the chosen sensor address without restarting the boards. An index outside the list is
// ignored.
void TFinPiantaPali::ScegliBolla(int indice)
{
    if (indice < 0 || static_cast<std::size_t>(indice) >= bolla_.size())
        return;
    const std::string v = bolla_[static_cast<std::size_t>(indice)];
    modifica([&](TPiantaPaliDev& d) { d.IndirBolla = v; });
    Aggiorna();
}

// Takes list positions for both ports and stores them with the boards stopped. The bubble list is
// rebuilt before the restart, and the commands are checked after it, because removing port 2 can
// leave both boards on port 1 with the same command.
void TFinPiantaPali::ScegliPorte(int indice1, int indice2)
{
    // An index outside the list gives an empty name, so an index of -1 for port 2 means no port.
    auto voce = [](const std::vector<std::string>& l, int i) {
        return i >= 0 && static_cast<std::size_t>(i) < l.size() ? NomePortaDaVoce(l[static_cast<std::size_t>(i)])
                                                                 : std::string();
    };
    AggThread(true, false);
    std::string p1 = voce(porte1_, indice1);
    std::string p2 = voce(porte2_, indice2);
    // With nothing selected in the first list, the stored port stays, so a change to port 2 alone
    // does not erase port 1.
    if (indice1 < 0 && !porte1_.empty())
        p1 = dev_.Porta1;
    // As in caricaPorte, a clash is settled in favour of port 1, and the index is moved too so the
    // list shows what is really stored.
    if (Upper(p1) == Upper(p2)) {
        indice2 = 0;
        p2 = voce(porte2_, 0);
    }
    indPorta1_ = indice1 >= 0 ? indice1 : indPorta1_;
    indPorta2_ = indice2;
    modifica([&](TPiantaPaliDev& d) {
        d.Porta1 = p1;
        d.Porta2 = p2;
    });
    // caricaBolla reads the controller state and the settings, so both have to be refreshed first.
    Aggiorna();
    caricaBolla();
    AggThread(false, true);
    caricaCmd();
    Aggiorna();
}

// Network counterpart of ScegliPorte. The addresses are written while the boards run and one full
// restart follows, instead of a stop before the write.
void TFinPiantaPali::ScegliIndirizzi(int indice1, int indice2)
{
    auto voce = [](const std::vector<std::string>& l, int i) {
        return i >= 0 && static_cast<std::size_t>(i) < l.size() ? l[static_cast<std::size_t>(i)] : std::string();
    };
    std::string i1 = voce(indirizzi1_, indice1);
    std::string i2 = voce(indirizzi2_, indice2);
    // The second address gives way when both are the same, so the two boards keep distinct
    // addresses.
    if (i1 == i2) {
        indice2 = 0;
        i2 = voce(indirizzi2_, 0);
    }
    indIndirizzo1_ = indice1;
    indIndirizzo2_ = indice2;
    modifica([&](TPiantaPaliDev& d) {
        d.Indirizzo1 = i1;
        d.Indirizzo2 = i2;
    });
    Aggiorna();
    caricaBolla();
    AggThread(true, true);
    Aggiorna();
}

std::vector<std::string> TFinPiantaPali::ListaBaud() const
{
    std::vector<std::string> l;
    OttieniListaBaudRate(l);
    return l;
}

std::string TFinPiantaPali::Baud(int scheda) const
{
    return std::to_string(scheda == 2 ? dev_.BaudRate2 : dev_.BaudRate1);
}

// Stores the rate for board 2 when scheda is 2 and for board 1 otherwise. No choice, or text that
// converts to zero or less, leaves the stored rate alone.
void TFinPiantaPali::ImpostaBaud(int scheda, const std::optional<std::string>& scelta)
{
    const std::int32_t baud = scelta ? LVal(*scelta) : 0;
    if (baud > 0)
        modifica([&](TPiantaPaliDev& d) { (scheda == 2 ? d.BaudRate2 : d.BaudRate1) = baud; });
    // Also after a cancel, as the operator expects the boards to be asked
    // again.
    AggThread(true, true);
    Aggiorna();
}

// Stores edited commands at once but puts off the restart to SalvaCmd, so typing does not stop the
// boards at each change.
void TFinPiantaPali::CambiaCmd(const std::string& cmd1, const std::string& cmd2)
{
    if (cmdModificato_ == 0)
        return;
    // A command is at most two characters: "ABC" becomes "AB", while shorter or empty text passes
    // unchanged.
    const std::string c1 = cmd1.substr(0, 2);
    std::string c2 = cmd2.substr(0, 2);
    // Without a second port both boards answer on port 1, where equal commands would address both.
    // The second is cleared, the same rule caricaCmd applies on loading.
    if (c1 == c2 && dev_.Porta2.empty())
        c2.clear();
    modifica([&](TPiantaPaliDev& d) {
        d.Cmd1 = c1;
        d.Cmd2 = c2;
    });
    cmdModificato_ = 2;
}

// Finishes what CambiaCmd began by rebuilding the bubble list and restarting the boards. It does
// nothing unless an edit is pending, so it can be called on each page turn.
void TFinPiantaPali::SalvaCmd()
{
    if (cmdModificato_ < 2)
        return;
    // Cleared before the work starts, so a nested or repeated call does not restart the boards
    // again.
    cmdModificato_ = 1;
    caricaBolla();
    AggThread(true, true);
    Aggiorna();
}

// A page shows when the configuration has its module. The base page is unconditional, and
// GiraPagina relies on that to end its loop.
bool TFinPiantaPali::PaginaVisibile(Pagina p) const
{
    const ConfigurazionePali& c = stato_.Cfg;
    switch (p) {
    case Pagina::Base:
        return true;
    case Pagina::Bolla:
        return c.ModBolla;
    case Pagina::Centramento:
        return c.ModCentra;
    case Pagina::Inclinometro:
        return c.ModInclin;
    case Pagina::Pistone:
        return c.ModPistone;
    case Pagina::Martello:
        return c.ModMartello;
    case Pagina::Altezza:
        return c.ModAltezza;
    }
    return false;
}

// Steps to the next or previous visible page, wrapping at both ends, and applies any pending
// command edit on the way.
void TFinPiantaPali::GiraPagina(bool avanti)
{
    const int n = kPagine - 1;
    int p = static_cast<int>(attiva_);
    // The loop ends because the base page is always visible: with no other page enabled it comes
    // round to the same one.
    do {
        p += avanti ? 1 : -1;
        if (p < 0)
            p = n;
        if (p > n)
            p = 0;
    } while (!PaginaVisibile(static_cast<Pagina>(p)));
    attiva_ = static_cast<Pagina>(p);
    SalvaCmd();
    Aggiorna();
}

// Counts visible pages only. With three pages visible and the second one active the text is "2 /
// 3", whatever hidden pages lie between them.
std::string TFinPiantaPali::ContatorePagine() const
{
    int fino = 0, tutte = 0;
    for (int p = 0; p < kPagine; ++p)
        if (PaginaVisibile(static_cast<Pagina>(p))) {
            ++tutte;
            if (p <= static_cast<int>(attiva_))
                ++fino;
        }
    return std::to_string(fino) + " / " + std::to_string(tutte);
}

// Derives the visibility of the controls from the cached state, so the caller must have refreshed
// it. Ports and commands belong to serial machines and addresses to LAN ones; the controls of
// board 2 also need a two-board channel map.
TFinPiantaPali::Visibilita TFinPiantaPali::Visibile() const
{
    const ConfigurazionePali& c = stato_.Cfg;
    const bool doppia = stato_.Mappa.DoppiaScheda();
    Visibilita v;
    v.Porta1 = c.ModSerial;
    v.Indirizzo1 = !c.ModSerial;
    v.Scheda2 = doppia;
    v.Porta2 = doppia && c.ModSerial;
    v.Indirizzo2 = doppia && !c.ModSerial;
    v.Cmd1 = c.ModSerial;
    v.Cmd2 = doppia && c.ModSerial;
    v.Attesa = c.ModImpAttesa;
    v.Proporzionale = SceltaOnOffProporzionale(c, dev_) != 0;
    v.BollaTrattore = c.ModDueInclin;
    v.InclTrac = c.ModAltezza;
    // The separate force window and the inline minimum and maximum exclude each other: double or
    // united channels need the window, other machines get the inline pair.
    v.ForzaPos = c.ModSetScheda && (c.ModDoublePos || c.ModUnitedPos);
    v.MinMaxPos = c.ModSetScheda && !c.ModDoublePos && !c.ModUnitedPos;
    // The second pair depends on its own channel being assigned, not on the choice above, so it
    // can appear beside either.
    v.MinMax2Pos = c.ModSetScheda && canaleAssegnato(stato_.Mappa, AzCnl::CnlPosDouble);
    v.ForzaIncl = c.ModSetScheda && (c.ModDoubleIncl || c.ModUnitedIncl);
    v.MinMaxIncl = c.ModSetScheda && !c.ModDoubleIncl && !c.ModUnitedIncl;
    v.MinMax2Incl = c.ModSetScheda && canaleAssegnato(stato_.Mappa, AzCnl::CnlInclDouble);
    return v;
}

// Flips one switch and keeps two dependencies between the hammer switches: the bubble cut-off
// requires the picket cut-off, and automatic ascent requires the descent lock. Turning on the
// dependent one turns on its base, and turning off the base turns off the dependent one.
void TFinPiantaPali::Commuta(Interruttore i)
{
    modifica([i](TPiantaPaliDev& d) {
        switch (i) {
        case Interruttore::SchedaProporzionale:
            d.SchedaProporzionale = !d.SchedaProporzionale;
            break;
        case Interruttore::SpegniPiomboVelocitaMrtl:
            d.SpegniPiomboVelocitaMrtl = !d.SpegniPiomboVelocitaMrtl;
            break;
        case Interruttore::SpegniPiomboBollaMrtl:
            d.SpegniPiomboBollaMrtl = !d.SpegniPiomboBollaMrtl;
            if (d.SpegniPiomboBollaMrtl)
                d.SpegniPiomboPaloMrtl = true;
            break;
        case Interruttore::SpegniPiomboPaloMrtl:
            // For example, with both cut-offs on, switching this one off leaves both off, while
            // switching it back on leaves the bubble one off.
            d.SpegniPiomboPaloMrtl = !d.SpegniPiomboPaloMrtl;
            if (!d.SpegniPiomboPaloMrtl)
                d.SpegniPiomboBollaMrtl = false;
            break;
        case Interruttore::BloccaDiscesaMrtl:
            d.BloccaDiscesaMrtl = !d.BloccaDiscesaMrtl;
            if (!d.BloccaDiscesaMrtl)
                d.AbilitaRisalitaMrtl = false;
            break;
        case Interruttore::AbilitaRisalitaMrtl:
            d.AbilitaRisalitaMrtl = !d.AbilitaRisalitaMrtl;
            if (d.AbilitaRisalitaMrtl)
                d.BloccaDiscesaMrtl = true;
            break;
        }
    });
    Aggiorna();
}

bool TFinPiantaPali::Acceso(Interruttore i) const
{
    switch (i) {
    case Interruttore::SchedaProporzionale:
        return dev_.SchedaProporzionale;
    case Interruttore::SpegniPiomboVelocitaMrtl:
        return dev_.SpegniPiomboVelocitaMrtl;
    case Interruttore::SpegniPiomboBollaMrtl:
        return dev_.SpegniPiomboBollaMrtl;
    case Interruttore::SpegniPiomboPaloMrtl:
        return dev_.SpegniPiomboPaloMrtl;
    case Interruttore::BloccaDiscesaMrtl:
        return dev_.BloccaDiscesaMrtl;
    case Interruttore::AbilitaRisalitaMrtl:
        return dev_.AbilitaRisalitaMrtl;
    }
    return false;
}

namespace {

// The force cell of a value: the table, the board type and whether it is
// the minimum.
struct CellaForza {
    // Both tables are kept for either value, because Editor bounds a minimum by its maximum and
    // the reverse.
    TPiantaPaliDev::TabellaProp TPiantaPaliDev::*Min;
    TPiantaPaliDev::TabellaProp TPiantaPaliDev::*Max;
    bool Minimo;
    // Picks the alternative board type as table row instead of the one in use.
    bool Alternativa;
};

// An empty result means the value is not a force limit; campoIntero and Editor use that to tell
// table cells from plain fields.
std::optional<CellaForza> cellaForza(TFinPiantaPali::Valore v)
{
    using V = TFinPiantaPali::Valore;
    using D = TPiantaPaliDev;
    switch (v) {
    case V::MinPos:
        return CellaForza{&D::LimitePropMinPos, &D::LimitePropMaxPos, true, false};
    case V::MaxPos:
        return CellaForza{&D::LimitePropMinPos, &D::LimitePropMaxPos, false, false};
    case V::Min2Pos:
        return CellaForza{&D::LimitePropMinPos, &D::LimitePropMaxPos, true, true};
    case V::Max2Pos:
        return CellaForza{&D::LimitePropMinPos, &D::LimitePropMaxPos, false, true};
    case V::MinIncl:
        return CellaForza{&D::LimitePropMinIncl, &D::LimitePropMaxIncl, true, false};
    case V::MaxIncl:
        return CellaForza{&D::LimitePropMinIncl, &D::LimitePropMaxIncl, false, false};
    case V::Min2Incl:
        return CellaForza{&D::LimitePropMinIncl, &D::LimitePropMaxIncl, true, true};
    case V::Max2Incl:
        return CellaForza{&D::LimitePropMinIncl, &D::LimitePropMaxIncl, false, true};
    default:
        return std::nullopt;
    }
}

} // namespace

// Finds the integer behind a value inside the given record, so one mapping serves both reading and
// writing. The pointer is valid only as long as that record. Null means there is no such cell,
// either because the board type is out of range or because the value is not an integer field.
std::int32_t* TFinPiantaPali::campoIntero(TPiantaPaliDev& d, Valore v) const
{
    if (const auto c = cellaForza(v)) {
        const int s = c->Alternativa ? alterScheda_ : tipoScheda_;
        if (s < 0 || s >= TPiantaPaliDev::kCanali)
            return nullptr;
        auto& tab = d.*(c->Minimo ? c->Min : c->Max);
        // This window edits the first channel row only; the second row is handled by
        // TFinPiantaPaliFinLimiti.
        return &tab[static_cast<std::size_t>(s)][0];
    }
    switch (v) {
    case Valore::Attesa:
        return &d.Attesa;
    case Valore::PisGo:
        return &d.LimitePropPisGo;
    case Valore::PisRt:
        return &d.LimitePropPisRt;
    case Valore::AltDn:
        return &d.LimitePropAltDn;
    case Valore::AltUp:
        return &d.LimitePropAltUp;
    case Valore::AltNo:
        return &d.LimitePropAltNo;
    default:
        return nullptr;
    }
}

// Returns the value with the range it may take now. Force ranges depend on the partner value, so
// an editor fetched before a change of the other limit is out of date.
EditorPali TFinPiantaPali::Editor(Valore v) const
{
    EditorPali e;
    // The speed is a floating-point field, which campoIntero cannot return, so it is dealt with
    // first.
    if (v == Valore::VelocitaMrtl) {
        e = {dev_.LimitePiomboVelocitaMrtl, 0, 100, 0.1, 1, 10, 1, true};
        return e;
    }
    // campoIntero needs a record it could modify, and this method is const, so it works on a copy.
    TPiantaPaliDev d = dev_;
    const std::int32_t* p = campoIntero(d, v);
    e.Valore = p ? *p : 0;
    if (const auto c = cellaForza(v)) {
        // A negative board type turns into a huge unsigned number, so the single test below
        // rejects it as well as one that is too large. The value then stays 0.
        const auto s = static_cast<std::size_t>(c->Alternativa ? alterScheda_ : tipoScheda_);
        if (s >= static_cast<std::size_t>(TPiantaPaliDev::kCanali))
            return e;
        const std::int32_t mn = (d.*(c->Min))[s][0];
        const std::int32_t mx = (d.*(c->Max))[s][0];
        // Minimum and maximum bound each other. With a stored pair of 200 and 500 and a board
        // limit of 900, the minimum may go from 0 to 500 and the maximum from 200 to 900.
        e.Min = c->Minimo ? 0 : mn;
        e.Max = c->Minimo ? mx : d.LimitePropLim[s];
        return e;
    }
    if (v == Valore::Attesa) {
        e.Min = 0;
        e.Max = 1000;
        return e;
    }
    e.Min = -1;
    e.Max = 10000;
    e.Zero = true;
    return e;
}

// Applies the range from Editor before storing, so callers may pass raw input: a wait of 1500 is
// stored as 1000.
void TFinPiantaPali::ImpostaValore(Valore v, double valore)
{
    const EditorPali e = Editor(v);
    // NaN has to be caught first, because std::clamp would let it through and lround has no
    // defined result for it.
    const double x = std::clamp(std::isnan(valore) ? e.Min : valore, e.Min, e.Max);
    if (v == Valore::VelocitaMrtl)
        modifica([x](TPiantaPaliDev& d) { d.LimitePiomboVelocitaMrtl = x; });
    else
        modifica([&](TPiantaPaliDev& d) {
            // Rounds to the nearest integer with halves away from zero, so 12.5 becomes 13. A
            // value without a cell is left unwritten.
            if (std::int32_t* p = campoIntero(d, v))
                *p = static_cast<std::int32_t>(std::lround(x));
        });
    Aggiorna();
}

std::string TFinPiantaPali::TestoValore(Valore v) const
{
    const EditorPali e = Editor(v);
    return e.Decimali > 0 ? formato1(e.Valore) : std::to_string(static_cast<std::int32_t>(e.Valore));
}

// The index follows the order of VociImpulso: 1 is continuous, and any other value, including -1
// for no selection, means single.
void TFinPiantaPali::ImpostaImpulso(int voce)
{
    modifica([voce](TPiantaPaliDev& d) { d.ImpulsoPistoneContinuo = voce == 1; });
    Aggiorna();
}

void TFinPiantaPali::ImpostaPrecisione(int voce)
{
    modifica([voce](TPiantaPaliDev& d) { d.PrecisionePistoneElevata = voce == 1; });
    Aggiorna();
}

std::vector<std::string> TFinPiantaPali::VociImpulso() const { return {testo("StrSingle"), testo("StrContinuous")}; }

// The second text quotes the current forward piston limit, so the list must be fetched again after
// that limit changes. The order matches ImpostaPrecisione, where index 1 selects the elevated
// precision.
std::vector<std::string> TFinPiantaPali::VociPrecisione() const
{
    return {"Standard", testo("StrElevate") + " (" + std::to_string(dev_.LimitePropPisGo) + " ms)"};
}

// Serial machines get a level page in degrees with address and axis choices; LAN machines get raw
// readings and empty lists.
PaginaLivello TFinPiantaPali::PaginaBolla(bool trattore) const
{
    const int tipo = trattore ? 32 : 31;
    if (stato_.Cfg.ModSerial)
        return {PaginaLivello::Tipo::Gradi, tipo, 0, indirizziBolla(), assiBolla()};
    return {PaginaLivello::Tipo::Grezzi, tipo, 0, {}, {}};
}

// Maps a control's name to its label. Several labels depend on the current state, such as port or
// address by connection type and the cut-off speed in its text, so they must be read again after a
// change. An unknown name gives an empty string.
std::string TFinPiantaPali::Testo(std::string_view c) const
{
    const bool seriale = stato_.Cfg.ModSerial;
    if (c == "LbIcoPiantaPaliPorta1")
        return seriale ? testo("StrPort") : testo("StrIPAddress");
    if (c == "LbIcoPiantaPaliPorta2")
        return (seriale ? testo("StrPort") : testo("StrIPAddress")) + " 2";
    if (c == "LbIcoPiantaPaliCmd1")
        return testo("StrCommand");
    if (c == "LbIcoPiantaPaliCmd2")
        return testo("StrCommand") + " 2";
    if (c == "LbIcoPiantaPaliAttesa" || c == "LbIcoPiantaPaliLimitePropAltNo")
        return testo("StrWait") + " (ms)";
    if (c == "LbPiantaPaliSchedaProporzionale")
        return testo("StrProportional");
    if (c == "LbIcoPiantaPaliIndirBolla")
        return seriale ? std::string("Incl.") : testo("StrIPAddress") + " Incl.";
    if (c == "LbPiantaPaliBolla")
        return testo("StrCenterBubble");
    if (c == "LbPiantaPaliTrattoreBolla")
        return testo("StrCenterBubble") + " (Machine)";
    if (c == "LbPiantaPaliInclTrac")
        return testo("StrInclinometer") + " (Machine)";
    if (c == "LbPiantaPaliCentramento")
        return testo("StrCenteringPointParameters");
    if (c == "LbPiantaPaliInclinometro")
        return testo("StrInclinationParameters");
    if (c == "LbPiantaPaliLimitiCentramento" || c == "LbPiantaPaliLimitiInclinometro")
        return testo("StrForceSetting");
    if (c == "Min")
        return testo("StrForce") + " (Min)";
    if (c == "Max")
        return testo("StrForce") + " (Max)";
    if (c == "Min2")
        return testo("StrForce") + " 2 (Min)";
    if (c == "Max2")
        return testo("StrForce") + " 2 (Max)";
    if (c == "LbPiantaPaliPistone")
        return testo("StrPlantPosition");
    if (c == "LbIcoPiantaPaliLimitePropPisGo")
        return "|-->>";
    if (c == "LbIcoPiantaPaliLimitePropPisRt")
        return "|--<<";
    if (c == "LbPiantaPaliImpulsoPistone")
        return testo("StrBeep");
    if (c == "LbPiantaPaliPrecisionePistone")
        return testo("StrPrecision");
    if (c == "LbPiantaPaliMartello")
        return testo("StrPicketPosition");
    if (c == "LbPiantaPaliSpegniPiomboVelocitaMrtl")
        return testo("StrShufOffLeadSpeed") + " " + formato1(dev_.LimitePiomboVelocitaMrtl) + " km/h";
    if (c == "LbPiantaPaliSpegniPiomboBollaMrtl")
        return testo("StrShufOffLeadBubble");
    if (c == "LbPiantaPaliSpegniPiomboPaloMrtl")
        return testo("StrShufOffLeadPicket");
    if (c == "LbPiantaPaliBloccaDiscesaMrtl")
        return testo("StrLockDescend");
    if (c == "LbPiantaPaliAbilitaRisalitaMrtl")
        return testo("StrEnableAscent");
    if (c == "LbPiantaPaliAltezza")
        return testo("StrHeightPosition");
    if (c == "LbIcoPiantaPaliLimitePropAltDn")
        return "|-->> |-->>";
    if (c == "LbIcoPiantaPaliLimitePropAltUp")
        return "|--<< |-->>";
    return {};
}

// ======================================================================
// One function's limits and the output test

namespace {

// One test button: its channels, and the outputs it names (plain and
// inverted).
struct BottoneTest {
    // The button's own channel and the channel shared by both directions of that axis. Where there
    // is no shared one, the same channel fills both places and NCanali is 1.
    std::array<AzCnl, 2> Canali;
    int NCanali;
    const char* Nome;
    // The opposite direction, sent instead of Nome when the axis is set to reversed.
    const char* Invertito;
};

std::optional<BottoneTest> bottoneTest(int tipo, int n)
{
    using A = AzCnl;
    // Type and button are packed into one decimal key: type 2, button 3 gives 23. This needs
    // button numbers below ten, or keys of different types would overlap.
    switch (tipo * 10 + n) {
    case 11: return BottoneTest{{A::CnlPosSx, A::CnlPosSxDx}, 2, "PosSx", "PosDx"};
    case 12: return BottoneTest{{A::CnlPosDx, A::CnlPosSxDx}, 2, "PosDx", "PosSx"};
    case 13: return BottoneTest{{A::CnlPosUp, A::CnlPosUpDn}, 2, "PosUp", "PosDn"};
    case 14: return BottoneTest{{A::CnlPosDn, A::CnlPosUpDn}, 2, "PosDn", "PosUp"};
    case 21: return BottoneTest{{A::CnlInclSx, A::CnlInclSxDx}, 2, "InclSx", "InclDx"};
    case 22: return BottoneTest{{A::CnlInclDx, A::CnlInclSxDx}, 2, "InclDx", "InclSx"};
    case 23: return BottoneTest{{A::CnlInclUp, A::CnlInclUpDn}, 2, "InclUp", "InclDn"};
    case 24: return BottoneTest{{A::CnlInclDn, A::CnlInclUpDn}, 2, "InclDn", "InclUp"};
    case 31: return BottoneTest{{A::CnlPisGo, A::CnlPisGo}, 1, "PisGo", "PisRt"};
    case 32: return BottoneTest{{A::CnlPisRt, A::CnlPisRt}, 1, "PisRt", "PisGo"};
    case 41: return BottoneTest{{A::CnlMrtlGo, A::CnlMrtlGo}, 1, "MrtlGo", "MrtlRt"};
    case 42: return BottoneTest{{A::CnlMrtlRt, A::CnlMrtlRt}, 1, "MrtlRt", "MrtlGo"};
    case 51: return BottoneTest{{A::CnlAltSxUp, A::CnlAltSxUp}, 1, "AltSxUp", "AltSxDn"};
    case 52: return BottoneTest{{A::CnlAltSxDn, A::CnlAltSxDn}, 1, "AltSxDn", "AltSxUp"};
    case 53: return BottoneTest{{A::CnlAltDxUp, A::CnlAltDxUp}, 1, "AltDxUp", "AltDxDn"};
    case 54: return BottoneTest{{A::CnlAltDxDn, A::CnlAltDxDn}, 1, "AltDxDn", "AltDxUp"};
    default: return std::nullopt;
    }
}

bool unaAssegnata(const MappaCanali& m, std::initializer_list<AzCnl> l)
{
    for (AzCnl a : l)
        if (m[a].Assegnata())
            return true;
    return false;
}

// Joins the output numbers of one board, for example "1,2,5". An empty string means the board has
// no channels, which TestoUscite takes as no board.
std::string uscite(const BoxScheda& b)
{
    std::string s;
    // Channels are counted from 1, so element 0 of CnlScheda is not listed.
    for (int i = 1; i <= b.Canali(); ++i) {
        if (!s.empty())
            s += ",";
        s += std::to_string(b.CnlScheda[static_cast<std::size_t>(i)].Canale);
    }
    return s;
}

} // namespace

TFinPiantaPaliFinestra::TFinPiantaPaliFinestra(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, int Tipo)
    : attrezzo_(attrezzo), ctl_(controllore), tipo_(Tipo)
{
    // An invalid type leaves the members at their initial values; Entra and Salva make the same
    // test and then do nothing.
    if (!Valido())
        return;
    stato_ = ctl_.Stato();
    // Without a current tool the window starts from a default record.
    TPiantaPaliDev d;
    if (const auto t = attrezzo_.Corrente())
        d = t->PiantaPaliDev;
    indir1_ = OttieniIndirizzo1(stato_.Cfg, d);
    indir2_ = OttieniIndirizzo2(stato_.Cfg, d);
    // Each type uses its own subset of the four generic members. Salva has a matching switch, and
    // the two must stay in step or a value would be loaded from one field and saved to another.
    switch (tipo_) {
    case 1:
        limite1_ = d.LimiteMinPos;
        limite2_ = d.LimiteMaxPos;
        inverti1_ = d.InvertiPosDX;
        inverti2_ = d.InvertiPosDY;
        break;
    case 2:
        limite1_ = d.LimiteMinIncl;
        limite2_ = d.LimiteMaxIncl;
        inverti1_ = d.InvertiInclDX;
        inverti2_ = d.InvertiInclDY;
        break;
    case 3:
        limite1_ = d.LimiteMaxPisDx;
        limite2_ = d.LimiteMaxPisDy;
        inverti1_ = d.InvertiPisGR;
        break;
    case 4:
        inverti1_ = d.InvertiMrtlGR;
        break;
    case 5:
        limite1_ = d.LimiteMinAlt;
        inverti1_ = d.InvertiAltSx;
        inverti2_ = d.InvertiAltDx;
        break;
    }
    // Stored values outside their range are brought into it.
    PassoLimite(1, 0);
    PassoLimite(2, 0);
}

// Leaves the test phase even when the window is dropped without a call to Esci, so the automatic
// functions do not stay off.
TFinPiantaPaliFinestra::~TFinPiantaPaliFinestra() { Esci(); }

// Starts the output test. The four automatic groups are remembered and switched off first, so that
// they do not drive the outputs while the operator tests them by hand.
void TFinPiantaPaliFinestra::Entra()
{
    // A second entry would remember the groups as already off, and Esci would then restore them to
    // off.
    if (!Valido() || dentro_)
        return;
    for (int g = 0; g < 4; ++g) {
        automatici_[static_cast<std::size_t>(g)] = ctl_.Automatico(static_cast<GruppoAuto>(g));
        ctl_.ImpostaAutomatico(static_cast<GruppoAuto>(g), false);
    }
    ctl_.ImpostaFaseTest(true);
    dentro_ = true;
}

// Undoes Entra in reverse: the pressed output is released, the test phase ends, and only then do
// the automatic groups return to their remembered states.
void TFinPiantaPaliFinestra::Esci()
{
    if (!dentro_)
        return;
    // Cleared first, so an explicit call followed by the destructor restores the groups once.
    dentro_ = false;
    premuto_ = 0;
    ctl_.RilasciaTest();
    ctl_.ImpostaFaseTest(false);
    for (int g = 0; g < 4; ++g)
        ctl_.ImpostaAutomatico(static_cast<GruppoAuto>(g), automatici_[static_cast<std::size_t>(g)]);
}

// Frames 1 and 2 are the limits and 3 and 4 the reverse switches. A reverse caption for an axis is
// empty when none of its channels is assigned, since there is nothing to reverse.
std::string TFinPiantaPaliFinestra::Caption(int frame) const
{
    const MappaCanali& m = stato_.Mappa;
    using A = AzCnl;
    switch (tipo_ * 10 + frame) {
    case 11:
    case 21:
        return "Min";
    case 12:
    case 22:
        return "Max";
    case 31:
        return "Max DX";
    case 32:
        return "Max DY";
    case 51:
        return "Min (°)";
    case 13:
        return unaAssegnata(m, {A::CnlPosSx, A::CnlPosDx, A::CnlPosSxDx}) ? testo("StrReverse") + " DX" : "";
    case 14:
        return unaAssegnata(m, {A::CnlPosUp, A::CnlPosDn, A::CnlPosUpDn}) ? testo("StrReverse") + " DY" : "";
    case 23:
        return unaAssegnata(m, {A::CnlInclSx, A::CnlInclDx, A::CnlInclSxDx}) ? testo("StrReverse") + " DX" : "";
    case 24:
        return unaAssegnata(m, {A::CnlInclUp, A::CnlInclDn, A::CnlInclUpDn}) ? testo("StrReverse") + " DY" : "";
    case 33:
        // A reverse switch makes sense only for a piston driven in both directions.
        return m.PistoneDoppioSenso() ? testo("StrReverse") : "";
    case 43:
        return testo("StrReverse");
    case 53:
        return unaAssegnata(m, {A::CnlAltSxUp, A::CnlAltSxDn}) ? testo("StrReverse") + " Sx" : "";
    case 54:
        return unaAssegnata(m, {A::CnlAltDxUp, A::CnlAltDxDn}) ? testo("StrReverse") + " Dx" : "";
    default:
        return {};
    }
}

// Adds a step to limit 1 or 2 and brings the result into range. A step of 0 only applies the
// range, which is how the constructor corrects stored values.
void TFinPiantaPaliFinestra::PassoLimite(int n, double passo)
{
    double& v = n == 1 ? limite1_ : limite2_;
    const double x = v + passo;
    switch (tipo_) {
    case 1:
    case 2:
        // Minimum and maximum stay at least 0.1 apart. With 10.0 and 10.5, raising the minimum by
        // 1 gives 10.4 and not 11.0.
        if (n == 1)
            v = std::min(std::max(x, 0.0), limite2_ - 0.1);
        else
            v = std::min(std::max(x, limite1_ + 0.1), 30.0);
        break;
    case 3:
        // These two are limits on separate axes, so they do not restrict each other.
        v = std::min(std::max(x, 0.0), 30.0);
        break;
    case 5:
        // The height has a single lower limit, without an upper bound; a step on limit 2 is
        // ignored.
        if (n == 1)
            v = std::max(x, 0.0);
        break;
    default:
        break;
    }
}

// Changes the window's copy only. The test buttons follow it at once, so a direction can be tried
// out before Salva stores it.
void TFinPiantaPaliFinestra::CommutaInverti(int n)
{
    if (n == 1)
        inverti1_ = !inverti1_;
    else
        inverti2_ = !inverti2_;
}

std::string TFinPiantaPaliFinestra::TestoLimite(int n) const
{
    const char* unita = tipo_ == 2 || tipo_ == 5 ? "°" : " cm";
    return formato1(Limite(n)) + unita;
}

// A test button shows when at least one of its channels is assigned on a board in use. It reads
// the state taken when the window was built.
bool TFinPiantaPaliFinestra::BottoneVisibile(int n) const
{
    const auto b = bottoneTest(tipo_, n);
    if (!b)
        return false;
    for (int i = 0; i < b->NCanali; ++i) {
        const Azione& a = stato_.Mappa[b->Canali[static_cast<std::size_t>(i)]];
        if (!a.Assegnata())
            continue;
        // An empty board address is skipped; otherwise a channel with an empty address would match
        // a board that is not there.
        if ((!indir1_.empty() && a.Indirizzo == indir1_) || (!indir2_.empty() && a.Indirizzo == indir2_))
            return true;
    }
    return false;
}

// Gives the output a button drives, allowing for reversal. Buttons 1 and 2 follow the first
// switch, 3 and 4 the second: type 1, button 1 is "PosSx", or "PosDx" when reversed.
std::string TFinPiantaPaliFinestra::NomeTest(int n) const
{
    const auto b = bottoneTest(tipo_, n);
    if (!b)
        return {};
    const bool inv = n <= 2 ? inverti1_ : inverti2_;
    return inv ? b->Invertito : b->Nome;
}

// Needs Entra first. A hidden button is refused here as well, so a press cannot drive a channel
// that no board in use carries.
void TFinPiantaPaliFinestra::Premi(int n)
{
    if (!dentro_ || !BottoneVisibile(n))
        return;
    premuto_ = n;
    ctl_.AssegnaTest(NomeTest(n));
}

// Sends the held button's output again and does nothing when none is held. The name is worked out
// afresh, so a reversal changed meanwhile takes effect at the next repeat.
void TFinPiantaPaliFinestra::Ripeti()
{
    if (dentro_ && premuto_ != 0)
        ctl_.AssegnaTest(NomeTest(premuto_));
}

// Without a held button nothing is sent, so a stray release does not reach the controller.
void TFinPiantaPaliFinestra::Rilascia()
{
    if (premuto_ == 0)
        return;
    premuto_ = 0;
    ctl_.RilasciaTest();
}

// Lists the outputs of the boards, one line per board. Two boards give "Output1:1,2" and
// "Output2:3,4"; a single board gives "Output:1,2" without a number.
TFinPiantaPaliFinestra::Uscite TFinPiantaPaliFinestra::TestoUscite() const
{
    // Read directly from the controller and not from the copy made at construction, so the text
    // follows the current mapping.
    const StatoControllorePali st = ctl_.Stato();
    const std::string s1 = uscite(st.Mappa.Box1);
    const std::string s2 = uscite(st.Mappa.Box2);
    Uscite u;
    if (!s1.empty())
        u.Testo = std::string("Output") + (s2.empty() ? "" : "1") + ":" + s1;
    if (!s1.empty() && !s2.empty())
        u.Testo += "\r\n";
    if (!s2.empty())
        u.Testo += std::string("Output") + (s1.empty() ? "" : "2") + ":" + s2;
    u.DueSchede = !s1.empty() && !s2.empty();
    return u;
}

// Writes back just the fields that belong to this window's type, leaving the other functions'
// settings alone. It does not restart the boards.
void TFinPiantaPaliFinestra::Salva()
{
    if (!Valido())
        return;
    const double l1 = limite1_, l2 = limite2_;
    const bool i1 = inverti1_, i2 = inverti2_;
    const int tipo = tipo_;
    attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
        TPiantaPaliDev& d = t.PiantaPaliDev;
        switch (tipo) {
        case 1:
            d.LimiteMinPos = l1;
            d.LimiteMaxPos = l2;
            d.InvertiPosDX = i1;
            d.InvertiPosDY = i2;
            break;
        case 2:
            d.LimiteMinIncl = l1;
            d.LimiteMaxIncl = l2;
            d.InvertiInclDX = i1;
            d.InvertiInclDY = i2;
            break;
        case 3:
            d.LimiteMaxPisDx = l1;
            d.LimiteMaxPisDy = l2;
            d.InvertiPisGR = i1;
            break;
        case 4:
            d.InvertiMrtlGR = i1;
            break;
        case 5:
            d.LimiteMinAlt = l1;
            d.InvertiAltSx = i1;
            d.InvertiAltDx = i2;
            break;
        }
    });
}

// ======================================================================
// The force limits

namespace {

struct TabelleForza {
    TPiantaPaliDev::TabellaProp TPiantaPaliDev::*Min;
    TPiantaPaliDev::TabellaProp TPiantaPaliDev::*Max;
    // Min1 to Max2 hold the two pairs of the two-column layout, while Min and Max hold the single
    // pair. They are separate tables, so switching layout does not overwrite the other one's
    // values.
    TPiantaPaliDev::TabellaProp TPiantaPaliDev::*Min1;
    TPiantaPaliDev::TabellaProp TPiantaPaliDev::*Max1;
    TPiantaPaliDev::TabellaProp TPiantaPaliDev::*Min2;
    TPiantaPaliDev::TabellaProp TPiantaPaliDev::*Max2;
};

// Type 2 selects the inclination tables and any other type the position ones.
TabelleForza tabelleForza(int tipo)
{
    using D = TPiantaPaliDev;
    if (tipo == 2)
        return {&D::LimitePropMinIncl,  &D::LimitePropMaxIncl,  &D::LimiteProp1MinIncl,
                &D::LimiteProp1MaxIncl, &D::LimiteProp2MinIncl, &D::LimiteProp2MaxIncl};
    return {&D::LimitePropMinPos,  &D::LimitePropMaxPos,  &D::LimiteProp1MinPos,
            &D::LimiteProp1MaxPos, &D::LimiteProp2MinPos, &D::LimiteProp2MaxPos};
}

constexpr int kFrameL = 120, kFrameH = 160, kMargine = 24;

} // namespace

TFinPiantaPaliFinLimiti::TFinPiantaPaliFinLimiti(TAttrezzo& attrezzo, int Scheda, int Tipo, bool DueRighe,
                                                 bool DueColonne)
    : attrezzo_(attrezzo), scheda_(Scheda), tipo_(Tipo), dueRighe_(DueRighe), dueColonne_(DueColonne)
{
    // Starting values for cells the layout does not load. With one column the two inner cells keep
    // their 300, and Salva does not write them.
    for (auto& r : v_)
        r = {0, 300, 300, 600};
    // The board number indexes the tables below, so it has to be checked before any access.
    if (!Valido())
        return;
    const auto t = attrezzo_.Corrente();
    if (!t)
        return;
    const TPiantaPaliDev& d = t->PiantaPaliDev;
    const TabelleForza tf = tabelleForza(tipo_);
    const auto s = static_cast<std::size_t>(scheda_);
    lim_ = d.LimitePropLim[s];
    for (int r = 0; r < (dueRighe_ ? 2 : 1); ++r) {
        auto& v = v_[static_cast<std::size_t>(r)];
        const auto i = static_cast<std::size_t>(r);
        // Two columns fill all four cells of the row; one column fills only the outer ones, 0 and
        // 3.
        if (dueColonne_) {
            v = {(d.*tf.Min1)[s][i], (d.*tf.Max1)[s][i], (d.*tf.Min2)[s][i], (d.*tf.Max2)[s][i]};
        } else {
            v[0] = (d.*tf.Min)[s][i];
            v[3] = (d.*tf.Max)[s][i];
        }
    }
    // Steps of 0 from left to right put stored values in order. In two columns with a board limit
    // of 600, a row of 100, 50, 200, 900 becomes 50, 50, 200, 600.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            Passo(r, c, 0);
}

std::string TFinPiantaPaliFinLimiti::Caption(bool timer) const
{
    std::string c = testo("StrPulses");
    if (timer)
        c += " x " + testo("StrSecond");
    if (dueRighe_)
        c += " - " + testo("StrMultipleChannels");
    return c;
}

// Columns 1 and 4 are the outer minimum and maximum and always have a place; 2 and 3 need the
// two-column layout, and row 2 needs two rows.
bool TFinPiantaPaliFinLimiti::Visibile(int riga, int colonna) const
{
    const bool colonnaVista = colonna == 1 || colonna == 4 || dueColonne_;
    return colonnaVista && (riga == 1 || dueRighe_);
}

// Odd columns are minimums and even ones maximums. The row number is added only when there are two
// rows to tell apart.
std::string TFinPiantaPaliFinLimiti::Etichetta(int riga, int colonna) const
{
    const std::string base = colonna % 2 == 1 ? "Min " : "Max ";
    if (riga == 2)
        return base + "2";
    return dueRighe_ ? base + "1" : base;
}

// Rows run from 1 to 2 and columns from 1 to 4. Unlike Passo, this does not check them, so the
// caller must stay within those bounds.
std::int32_t TFinPiantaPaliFinLimiti::Valore(int riga, int colonna) const
{
    return v_[static_cast<std::size_t>(riga - 1)][static_cast<std::size_t>(colonna - 1)];
}

// Moves one cell but holds it between its neighbours, so a row does not decrease from left to
// right. With 100, 300, 300, 600 in two columns, adding 50 to column 2 leaves it at 300 until
// column 3 is raised.
void TFinPiantaPaliFinLimiti::Passo(int riga, int colonna, std::int32_t passo)
{
    if (riga < 1 || riga > 2 || colonna < 1 || colonna > 4)
        return;
    auto& r = v_[static_cast<std::size_t>(riga - 1)];
    const std::int32_t v = r[static_cast<std::size_t>(colonna - 1)] + passo;
    switch (colonna) {
    case 1:
        // With one column the inner cells are out of use, so the minimum is bounded by the outer
        // maximum instead of the cell beside it.
        r[0] = std::max(0, std::min(v, dueColonne_ ? r[1] : r[3]));
        break;
    case 2:
        r[1] = std::max(r[0], std::min(v, r[2]));
        break;
    case 3:
        r[2] = std::max(r[1], std::min(v, r[3]));
        break;
    case 4:
        // The last cell is also capped by the board's own limit. The lower neighbour is applied
        // after that cap and so takes precedence over it.
        r[3] = std::max(dueColonne_ ? r[2] : r[0], std::min(v, lim_));
        break;
    }
}

// Starts from the full window of 600 by 480 and removes the space of hidden frames: one row takes
// off 184 in height, giving 296, and one column takes off twice 144 in width, giving 312.
std::pair<int, int> TFinPiantaPaliFinLimiti::Dimensione() const
{
    int w = 600, h = 480;
    if (!dueRighe_)
        h -= kMargine + kFrameH;
    if (!dueColonne_)
        w -= 2 * (kMargine + kFrameL);
    return {w, h};
}

// Stores only the rows and columns the layout shows, so hidden cells with their starting values do
// not reach the record.
void TFinPiantaPaliFinLimiti::Salva()
{
    if (!Valido())
        return;
    const TabelleForza tf = tabelleForza(tipo_);
    const auto s = static_cast<std::size_t>(scheda_);
    const auto v = v_;
    const bool righe2 = dueRighe_, colonne2 = dueColonne_;
    attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
        TPiantaPaliDev& d = t.PiantaPaliDev;
        for (int r = 0; r < (righe2 ? 2 : 1); ++r) {
            const auto i = static_cast<std::size_t>(r);
            const auto& x = v[i];
            if (colonne2) {
                (d.*tf.Min1)[s][i] = x[0];
                (d.*tf.Max1)[s][i] = x[1];
                (d.*tf.Min2)[s][i] = x[2];
                (d.*tf.Max2)[s][i] = x[3];
            } else {
                (d.*tf.Min)[s][i] = x[0];
                (d.*tf.Max)[s][i] = x[3];
            }
        }
    });
}

// ======================================================================
// The machine-inclination speed

TFinPiantaPaliFinInclTrac::TFinPiantaPaliFinInclTrac(TAttrezzo& attrezzo) : attrezzo_(attrezzo)
{
    if (const auto t = attrezzo_.Corrente()) {
        speedVal_ = t->PiantaPaliDev.InclTracSpeedVal;
        speedOK_ = t->PiantaPaliDev.InclTracSpeedOK;
    }
    // Raises a negative stored speed to zero.
    Passo(0);
}

// The speed has a floor of zero and no upper bound.
void TFinPiantaPaliFinInclTrac::Passo(double passo) { speedVal_ = std::max(speedVal_ + passo, 0.0); }

std::string TFinPiantaPaliFinInclTrac::TestoSpeed() const { return formato1(speedVal_) + " Km/h"; }

void TFinPiantaPaliFinInclTrac::Salva()
{
    const double v = speedVal_;
    const bool ok = speedOK_;
    attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) {
        t.PiantaPaliDev.InclTracSpeedVal = v;
        t.PiantaPaliDev.InclTracSpeedOK = ok;
    });
}

// ======================================================================
// The indicator boards

TFinPiantaPaliDevice::TFinPiantaPaliDevice(DipendenzeFinPiantaPaliDevice d, std::function<void(ColoreRiavvio)> colore)
    : d_(std::move(d)), colore_(std::move(colore))
{
    Aggiorna();
}

// Both the tool pointer and its current record may be missing; dev_ then keeps its previous
// contents.
void TFinPiantaPaliDevice::Aggiorna()
{
    if (d_.Attrezzo)
        if (const auto t = d_.Attrezzo->Corrente())
            dev_ = t->PiantaPaliDeviceDev;
}

// Changes the record and reads it back into dev_. Without a tool the change is dropped.
void TFinPiantaPaliDevice::modifica(const std::function<void(TPiantaPaliDeviceDev&)>& f)
{
    if (!d_.Attrezzo)
        return;
    d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& t) { f(t.PiantaPaliDeviceDev); });
    Aggiorna();
}

std::string TFinPiantaPaliDevice::Titolo() const
{
    const auto t = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    return t ? t->Attrezzatura : std::string();
}

// Same stop and start sequence as in the main window, but through optional callbacks: one that is
// not set is skipped, and so is the colour signal.
void TFinPiantaPaliDevice::AggThread(bool disatt, bool attiva)
{
    if (disatt) {
        if (colore_)
            colore_(ColoreRiavvio::Oliva);
        if (d_.Ferma)
            d_.Ferma();
    }
    if (attiva) {
        if (colore_)
            colore_(ColoreRiavvio::Verde);
        if (d_.Avvia)
            d_.Avvia();
    }
    if (colore_)
        colore_(ColoreRiavvio::Normale);
}

// Rebuilds the port list and, if the stored port is not in it, chooses another with the same
// preference against COM1 as the main window. The boards are stopped only when the port is really
// replaced.
void TFinPiantaPaliDevice::Mostra()
{
    Aggiorna();
    const auto t = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    std::vector<std::string> gps;
    if (t)
        gps = {t->GPSPort_1, t->GPSPort_2, t->GPSPort_3};
    porte_.clear();
    indice_ = CreaListaSeriali(porte_, dev_.Porta, true, true, false, gps, d_.Porte);
    if (indice_ < 0 && !porte_.empty()) {
        const int n = porte_.size() >= 2 && Upper(NomePortaDaVoce(porte_[0])) == "COM1" ? 1 : 0;
        const std::string p = NomePortaDaVoce(porte_[static_cast<std::size_t>(n)]);
        AggThread(true, false);
        modifica([&](TPiantaPaliDeviceDev& d) { d.Porta = p; });
        AggThread(false, true);
        indice_ = n;
    }
}

// An index outside the list is ignored before anything is stopped; otherwise the port is changed
// between a stop and a start.
void TFinPiantaPaliDevice::ScegliPorta(int indice)
{
    if (indice < 0 || static_cast<std::size_t>(indice) >= porte_.size())
        return;
    const std::string p = NomePortaDaVoce(porte_[static_cast<std::size_t>(indice)]);
    AggThread(true, false);
    modifica([&](TPiantaPaliDeviceDev& d) { d.Porta = p; });
    indice_ = indice;
    AggThread(false, true);
}

std::vector<std::string> TFinPiantaPaliDevice::ListaBaud() const
{
    std::vector<std::string> l;
    OttieniListaBaudRate(l);
    return l;
}

std::string TFinPiantaPaliDevice::Baud() const { return std::to_string(dev_.BaudRate); }

// The boards restart even when no valid rate was chosen, as in the main window; the stored rate
// then stays as it was.
void TFinPiantaPaliDevice::ImpostaBaud(const std::optional<std::string>& scelta)
{
    const std::int32_t baud = scelta ? LVal(*scelta) : 0;
    if (baud > 0)
        modifica([&](TPiantaPaliDeviceDev& d) { d.BaudRate = baud; });
    AggThread(true, true);
}

void TFinPiantaPaliDevice::CommutaBolla()
{
    modifica([](TPiantaPaliDeviceDev& d) { d.BollaAttiva = !d.BollaAttiva; });
}

// A callback that is not set counts as a missing module, so the bubble stays hidden.
bool TFinPiantaPaliDevice::BollaVisibile() const { return d_.ModBolla && d_.ModBolla(); }

bool TFinPiantaPaliDevice::AngoliVisibili() const { return d_.ModScheda050237 && d_.ModScheda050237(); }

// The two angles bound each other and stay at least one degree apart. With 10 and 20 stored, the
// minimum may go from 0 to 19 and the maximum from 11 to 90.
EditorPali TFinPiantaPaliDevice::Editor(bool massimo) const
{
    EditorPali e;
    e.Small = 1;
    e.Medium = 5;
    e.Big = 10;
    if (massimo) {
        e.Valore = dev_.AngoloMax;
        e.Min = dev_.AngoloMin + 1;
        e.Max = 90;
    } else {
        e.Valore = dev_.AngoloMin;
        e.Min = 0;
        e.Max = dev_.AngoloMax - 1;
    }
    return e;
}

void TFinPiantaPaliDevice::ImpostaAngolo(bool massimo, std::int32_t valore)
{
    const EditorPali e = Editor(massimo);
    // std::clamp needs a lower bound not above the upper one. A stored maximum of 0 would give the
    // minimum a range of 0 to -1, so the upper bound is raised to 0 here.
    const auto v = static_cast<std::int32_t>(std::clamp<double>(valore, e.Min, std::max(e.Min, e.Max)));
    modifica([&](TPiantaPaliDeviceDev& d) { (massimo ? d.AngoloMax : d.AngoloMin) = v; });
}

// Unlike the main window's bubble page, this one is in degrees whatever the connection type.
PaginaLivello TFinPiantaPaliDevice::PaginaBolla() const
{
    return {PaginaLivello::Tipo::Gradi, 41, 0, indirizziBolla(), assiBolla()};
}

} // namespace velkor
