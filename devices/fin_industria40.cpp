/*
 * Holds the state and rules of a settings window for one of two board records of the current
 * implement, chosen by numero_. Apri must run first: it fills the port and address lists that the
 * row-based calls index, and repairs stored values that no longer fit them. Reads take a fresh
 * copy through Scheda or the current implement, and writes go through modificaTool. Changes of
 * port, address, mode or baud rate pass through riavvia, which stops the devices, edits the record
 * and starts them again. Edited commands are stored at once, but their restart waits until the
 * page is turned or the window closed.
 */
#include "devices/fin_industria40.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/attrezzo.h"
#include "core/traduzioni.h"
#include "devices/industria40.h"
#include "devices/settaggi_sensori_industria40.h"

namespace velkor {
namespace {

struct TestoI40 {
    std::string_view Codice;
    std::string_view Inglese;
};
constexpr TestoI40 kTestiI40[] = {
    {"StrWait", "Wait"},
    {"StrCommand", "Command"},
    {"StrCalibration", "Calibration"},
    {"StrPointsMarker", "Points Marker"},
    {"StrToolWidth", "Tool width"},
    {"StrCenterBubble", "Center the bubble"},
    {"StrVoltage", "Voltage"},
    {"StrPressure", "Pressure"},
    {"StrProximeter", "Proximeter"},
    {"StrInclinometer", "Inclinometer"},
    {"StrCounter", "Counter"},
};

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string maiuscoleI40(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Port names compare without regard to case, so "com3" equals "COM3". Two empty names are equal as
// well, which callers have to allow for.
bool stessaPortaI40(const std::string& a, const std::string& b)
{
    return maiuscoleI40(a) == maiuscoleI40(b);
}

// Returns the first matching row, or -1. An empty port matches only a row without a name, such as
// the one at the top of porte2_.
int trovaPortaI40(const std::vector<std::string>& righe, const std::string& porta)
{
    for (std::size_t i = 0; i < righe.size(); ++i)
        if (stessaPortaI40(PortaDaRiga(righe[i]), porta))
            return static_cast<int>(i);
    return -1;
}

int trovaI40(const std::vector<std::string>& righe, const std::string& v)
{
    const auto it = std::find(righe.begin(), righe.end(), v);
    return it == righe.end() ? -1 : static_cast<int>(it - righe.begin());
}

} // namespace

// The translation wins, then the built-in English text, and a code found in neither comes back as
// it is, so a label is blank only for an empty code.
std::string TestoIndustria40(std::string_view codice)
{
    std::string t = Trad_Fai(codice);
    if (!t.empty())
        return t;
    for (const TestoI40& x : kTestiI40)
        if (x.Codice == codice)
            return std::string(x.Inglese);
    return std::string(codice);
}

void Trad_LoadIndustria40(Traduzioni& t)
{
    for (const TestoI40& x : kTestiI40)
        t.Trad_AddVoice(x.Codice, x.Inglese);
}

// The entries differ only in their last digit, 1 to 5. The list is never empty, which lets
// caricaIndirizzi take its first entry without a check.
std::vector<std::string> IndirizziIndustria40()
{
    std::vector<std::string> v;
    for (int i = 1; i <= 5; ++i)
        v.push_back("192.168.1.20" + std::to_string(i));
    return v;
}

// Takes the part before the first colon, or the whole row without one, and trims blanks and tabs:
// " COM3 : USB" gives "COM3". A row with nothing before the colon gives an empty name.
std::string PortaDaRiga(const std::string& riga)
{
    std::string p = riga.substr(0, riga.find(':'));
    const auto primo = p.find_first_not_of(" \t");
    if (primo == std::string::npos)
        return {};
    p = p.substr(primo);
    p.erase(p.find_last_not_of(" \t") + 1);
    return p;
}

// Any number other than 1 becomes 0, so numero_ can index the implement's records without further
// checks.
TFinIndustria40::TFinIndustria40(int numero, DipendenzeFinIndustria40 d) : numero_(numero == 1 ? 1 : 0), d_(std::move(d))
{
}

// Returns a copy, so changing it stores nothing. Without a current implement the caller gets a
// default record for this number.
TIndustria40Dev TFinIndustria40::Scheda() const
{
    const auto t = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    if (!t)
        return TIndustria40Dev(numero_);
    return t->Industria40Dev[static_cast<std::size_t>(numero_)];
}

void TFinIndustria40::modificaTool(const std::function<void(TDatiAttrezzo&)>& f)
{
    if (d_.Attrezzo)
        d_.Attrezzo->ModificaCorrente(f);
}

void TFinIndustria40::modifica(const std::function<void(TIndustria40Dev&)>& f)
{
    const std::size_t n = static_cast<std::size_t>(numero_);
    modificaTool([&](TDatiAttrezzo& t) { f(t.Industria40Dev[n]); });
}

// The edit falls between Ferma and Avvia, so the record does not change before the stop has been
// asked for. An empty f restarts only, for values that are already stored.
void TFinIndustria40::riavvia(const std::function<void(TIndustria40Dev&)>& f)
{
    ++riavvii_;
    if (d_.Ferma)
        d_.Ferma();
    if (f)
        modifica(f);
    if (d_.Avvia)
        d_.Avvia();
}

// Ports come before commands because caricaCmd judges the commands against the ports that
// caricaPorte may just have corrected.
void TFinIndustria40::Apri()
{
    pagina_ = PaginaIndustria40::Porta1;
    caricaPorte();
    caricaIndirizzi();
    caricaCmd();
}

void TFinIndustria40::caricaPorte()
{
    porte1_ = d_.PorteSeriali ? d_.PorteSeriali() : std::vector<std::string>{};
    // Rows without a port name are dropped, so an empty name in porte2_ can only mean that no
    // second port is chosen.
    porte1_.erase(std::remove_if(porte1_.begin(), porte1_.end(), [](const std::string& r) { return PortaDaRiga(r).empty(); }),
                  porte1_.end());
    porte2_ = porte1_;
    porte2_.insert(porte2_.begin(), std::string{});
    const TIndustria40Dev s = Scheda();
    std::string p1 = s.Porta1;
    std::string p2 = s.Porta2;
    // A first port that is not listed is replaced, passing over a leading COM1 when there is
    // another: COM1 and COM4 give COM4, COM1 alone gives COM1. With no ports listed the stored
    // names are kept.
    if (!porte1_.empty() && trovaPortaI40(porte1_, p1) < 0) {
        const bool com1 = porte1_.size() >= 2 && maiuscoleI40(PortaDaRiga(porte1_[0])) == "COM1";
        p1 = PortaDaRiga(porte1_[com1 ? 1 : 0]);
    }
    if (!porte1_.empty() && trovaPortaI40(porte2_, p2) < 0)
        p2.clear();
    // Two boards on one serial line need different commands.
    if (stessaPortaI40(p1, p2) && s.Cmd1 == s.Cmd2)
        p2.clear();
    // Opening the window restarts the devices only when a port really had to be changed.
    if (p1 != s.Porta1 || p2 != s.Porta2)
        riavvia([&](TIndustria40Dev& r) {
            r.Porta1 = p1;
            r.Porta2 = p2;
        });
}

void TFinIndustria40::caricaIndirizzi()
{
    indirizzi1_ = IndirizziIndustria40();
    indirizzi2_ = indirizzi1_;
    indirizzi2_.insert(indirizzi2_.begin(), std::string{});
    const TIndustria40Dev s = Scheda();
    std::string a1 = s.Indirizzo1;
    std::string a2 = s.Indirizzo2;
    if (trovaI40(indirizzi1_, a1) < 0)
        a1 = indirizzi1_[0];
    // The test uses a1 after its replacement: if an unknown first address fell back to the first
    // entry and the second board already had that entry, the second is cleared. Unlike ports,
    // addresses cannot be shared, whatever the commands.
    if (trovaI40(indirizzi2_, a2) < 0 || a2 == a1)
        a2.clear();
    if (a1 != s.Indirizzo1 || a2 != s.Indirizzo2)
        riavvia([&](TIndustria40Dev& r) {
            r.Indirizzo1 = a1;
            r.Indirizzo2 = a2;
        });
}

// cmdModificato_ is 0 while loading, when ComandiCambiati ignores calls, 1 when loaded with no
// restart due, and 2 after an edit that still needs one.
void TFinIndustria40::caricaCmd()
{
    cmdModificato_ = 0;
    const TIndustria40Dev s = Scheda();
    if (s.Cmd1 == s.Cmd2 && !s.Cmd2.empty() && stessaPortaI40(s.Porta1, s.Porta2))
        riavvia([](TIndustria40Dev& r) { r.Cmd2.clear(); });
    cmdModificato_ = 1;
}

int TFinIndustria40::RigaPorta(int b) const
{
    const TIndustria40Dev s = Scheda();
    return trovaPortaI40(RighePorte(b), b == 1 ? s.Porta1 : s.Porta2);
}

int TFinIndustria40::RigaIndirizzo(int b) const
{
    const TIndustria40Dev s = Scheda();
    return trovaI40(RigheIndirizzi(b), b == 1 ? s.Indirizzo1 : s.Indirizzo2);
}

// The machine pages belong to record 0 only. Porta1 is shown in every case, so the list of visible
// pages is never empty and GiraPagina always finds a page to stop on.
bool TFinIndustria40::mostrata(PaginaIndustria40 p) const
{
    const bool attrezzo = numero_ == 0;
    switch (p) {
    case PaginaIndustria40::Porta1:
        return true;
    case PaginaIndustria40::Porta2:
        return d_.DoppiaScheda;
    case PaginaIndustria40::Settaggi: {
        const BottoniSensori b = Sensori();
        return b.Bolla || b.Voltaggio || b.Pressostato || b.Prossimetro || b.Inclinometro || b.Contatore;
    }
    case PaginaIndustria40::Automatico:
        return d_.AutomaticoAttivo;
    case PaginaIndustria40::Fresa:
        return attrezzo && d_.FresaAttiva;
    case PaginaIndustria40::Piantatrice:
        return attrezzo && d_.PiantatriceAttiva;
    case PaginaIndustria40::RaccogliFrutta:
        return attrezzo && d_.RaccogliFruttaAttiva;
    case PaginaIndustria40::Rotopressa:
        return attrezzo && d_.RotopressaAttiva;
    case PaginaIndustria40::Vendemmiatrice:
        return attrezzo && d_.VendemmiatriceAttiva;
    }
    return false;
}

std::vector<PaginaIndustria40> TFinIndustria40::PagineVisibili() const
{
    std::vector<PaginaIndustria40> v;
    for (int i = 0; i < kPagineIndustria40; ++i)
        if (mostrata(static_cast<PaginaIndustria40>(i)))
            v.push_back(static_cast<PaginaIndustria40>(i));
    return v;
}

// Gives the position among the visible pages, such as "2 / 4". A current page that is no longer
// visible counts as the first.
std::string TFinIndustria40::TestoPagina() const
{
    const std::vector<PaginaIndustria40> v = PagineVisibili();
    const auto it = std::find(v.begin(), v.end(), pagina_);
    const std::size_t i = it == v.end() ? 0 : static_cast<std::size_t>(it - v.begin());
    return std::to_string(i + 1) + " / " + std::to_string(v.size());
}

void TFinIndustria40::GiraPagina(bool avanti)
{
    int i = static_cast<int>(pagina_);
    for (int k = 0; k < kPagineIndustria40; ++k) {
        // Stepping back adds the page count less one, which keeps the remainder from going
        // negative: with nine pages, page 0 goes to (0 + 8) % 9 = 8.
        i = (i + (avanti ? 1 : kPagineIndustria40 - 1)) % kPagineIndustria40;
        if (mostrata(static_cast<PaginaIndustria40>(i)))
            break;
    }
    pagina_ = static_cast<PaginaIndustria40>(i);
    salvaCmd();
}

void TFinIndustria40::Chiudi()
{
    salvaCmd();
}

// Several command edits cost a single restart. The function passed is empty because
// ComandiCambiati has already stored the texts.
void TFinIndustria40::salvaCmd()
{
    if (cmdModificato_ > 1) {
        cmdModificato_ = 1;
        riavvia({});
    }
}

// The mode icons appear only when both modes are possible, and then ModComunicaz decides; with
// neither mode allowed the view falls back to serial. Commands are shown for serial only.
TFinIndustria40::VistaScheda TFinIndustria40::Vista(int b) const
{
    const TIndustria40Dev s = Scheda();
    VistaScheda v;
    v.Icone = d_.ModoSeriale && d_.ModoEthernet;
    // A side whose model allows one mode only works in it.
    v.Ethernet = v.Icone ? s.ModComunicaz == 1 : d_.ModoEthernet;
    const bool seriale = !v.Ethernet;
    v.Com = v.Icone || seriale;
    v.Porta = v.BaudRate = seriale;
    v.Eth = v.Icone || v.Ethernet;
    v.Indirizzo = v.Ethernet;
    v.Cmd = seriale;
    // Slots number the boards across both records: record 0 has slots 1 and 2, record 1 has 3 and
    // 4.
    const int slot = numero_ == 0 ? b : b + 2;
    v.CmdIncl = seriale && !(d_.InclinazioniDaScheda && d_.InclinazioniDaScheda(slot));
    return v;
}

void TFinIndustria40::SceltaModo(bool ethernet)
{
    riavvia([ethernet](TIndustria40Dev& r) { r.ModComunicaz = ethernet ? 1 : 0; });
}

// A row outside the list counts as empty: for the first port that keeps the stored one, for the
// second it means none. Both boards on COM3 are accepted if their commands differ; with equal
// commands the second port is cleared, the rest is still stored, and false is returned.
bool TFinIndustria40::PorteCambiate(int riga1, int riga2)
{
    const auto porta = [](const std::vector<std::string>& righe, int r) {
        return r >= 0 && static_cast<std::size_t>(r) < righe.size() ? PortaDaRiga(righe[static_cast<std::size_t>(r)])
                                                                    : std::string{};
    };
    std::string p1 = porta(porte1_, riga1);
    std::string p2 = porta(porte2_, riga2);
    const TIndustria40Dev s = Scheda();
    if (p1.empty())
        p1 = s.Porta1;
    const bool conflitto = !p2.empty() && stessaPortaI40(p1, p2) && s.Cmd1 == s.Cmd2;
    if (conflitto)
        p2.clear();
    riavvia([&](TIndustria40Dev& r) {
        r.Porta1 = p1;
        r.Porta2 = p2;
    });
    return !conflitto;
}

// Works like PorteCambiate, except that equal addresses conflict whatever the commands are.
bool TFinIndustria40::IndirizziCambiati(int riga1, int riga2)
{
    const auto voce = [](const std::vector<std::string>& righe, int r) {
        return r >= 0 && static_cast<std::size_t>(r) < righe.size() ? righe[static_cast<std::size_t>(r)]
                                                                    : std::string{};
    };
    std::string a1 = voce(indirizzi1_, riga1);
    std::string a2 = voce(indirizzi2_, riga2);
    if (a1.empty())
        a1 = Scheda().Indirizzo1;
    const bool conflitto = !a2.empty() && a1 == a2;
    if (conflitto)
        a2.clear();
    riavvia([&](TIndustria40Dev& r) {
        r.Indirizzo1 = a1;
        r.Indirizzo2 = a2;
    });
    return !conflitto;
}

// A rate of zero or less is ignored without a restart. Any b other than 2 means the first board.
void TFinIndustria40::BaudRateScelto(int b, std::int32_t baud)
{
    if (baud <= 0)
        return;
    riavvia([b, baud](TIndustria40Dev& r) { (b == 2 ? r.BaudRate2 : r.BaudRate1) = baud; });
}

// The wait is held to 10..10000 ms, the limits Valori gives for the same fields, so 5 becomes 10.
// No restart is made.
void TFinIndustria40::AttesaScelta(int b, std::int32_t ms)
{
    ms = std::clamp<std::int32_t>(ms, 10, 10000);
    modifica([b, ms](TIndustria40Dev& r) { (b == 2 ? r.Attesa2 : r.Attesa1) = ms; });
}

// Equal commands conflict only on the same port, and then the second is stored empty and false is
// returned. Two empty commands are no conflict.
bool TFinIndustria40::ComandiCambiati(const std::string& cmd1, const std::string& cmd2, const std::string& incl1,
                                      const std::string& incl2)
{
    if (cmdModificato_ == 0)
        return true;
    const TIndustria40Dev s = Scheda();
    const bool conflitto = !cmd2.empty() && cmd1 == cmd2 && stessaPortaI40(s.Porta1, s.Porta2);
    const std::string c2 = conflitto ? std::string{} : cmd2;
    modifica([&](TIndustria40Dev& r) {
        r.Cmd1 = cmd1;
        r.Cmd2 = c2;
        r.CmdIncl1 = incl1;
        r.CmdIncl2 = incl2;
    });
    cmdModificato_ = 2;
    return !conflitto;
}

// Collects which sensor buttons apply to this record, matching each sensor's Tag with numero_.
// Without sensor lists every button stays off.
TFinIndustria40::BottoniSensori TFinIndustria40::Sensori() const
{
    BottoniSensori b;
    if (!d_.Sensori)
        return b;
    const ListeSensori& l = *d_.Sensori;
    // True when the slot of the sensor's port takes its inclinations from the board. Without
    // NumeroPorta the slot asked about is 0.
    const auto grezzo = [this](const SensoreIndustria40& s) {
        const int slot = d_.NumeroPorta ? d_.NumeroPorta(s.Porta) : 0;
        return d_.InclinazioniDaScheda && d_.InclinazioniDaScheda(slot);
    };
    for (const SensoreIndustria40* s : {&l.InclinazioneDX, &l.InclinazioneDY})
        if (s->Attivo && s->Tag == numero_) {
            b.Bolla = true;
            const bool g = grezzo(*s);
            // Each kind is listed once, in the order found: two axes of the same kind give one
            // entry, two of different kinds give two.
            if (std::find(b.BollaGrezza.begin(), b.BollaGrezza.end(), g) == b.BollaGrezza.end())
                b.BollaGrezza.push_back(g);
        }
    // The search starts at index 1, so entry 0 never counts and a list of one element gives false.
    const auto lato = [this](const std::vector<SensoreIndustria40>& v, auto&& cond) {
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i].Tag == numero_ && cond(v[i]))
                return true;
        return false;
    };
    const auto tutti = [](const SensoreIndustria40&) { return true; };
    b.Voltaggio = lato(l.Voltaggio, tutti) || lato(l.Sezione, tutti);
    b.Pressostato = lato(l.Pressostato, tutti);
    b.Prossimetro = lato(l.Prossimetro, [](const SensoreIndustria40& s) { return s.OnOff != 1 && s.OnOff != -1; });
    // Both flags can be set together when the record has inclinometers of both kinds.
    b.InclinometroGrezzo = lato(l.Inclinometro, grezzo);
    b.InclinometroGradi = lato(l.Inclinometro, [&](const SensoreIndustria40& s) { return !grezzo(s); });
    b.Inclinometro = b.InclinometroGrezzo || b.InclinometroGradi;
    b.Contatore = lato(l.Contatore, [](const SensoreIndustria40& s) { return !s.MisGrezza; });
    b.PressostatoInBar = PressostatoInBarDisponibile(l, numero_);
    return b;
}

// The order of the rows is a contract: Valore and ImpostaValore use the same index, and
// ImpostaValore also takes its limits from here. A row added or moved must be changed in all
// three.
std::vector<TFinIndustria40::ValorePagina> TFinIndustria40::Valori(PaginaIndustria40 p) const
{
    const std::string attesa = TestoIndustria40("StrWait");
    const std::vector<double> interi{1, 10, 100};
    const std::vector<double> decimi{0.1, 1, 10};
    switch (p) {
    case PaginaIndustria40::Porta1:
        return {{attesa + " (ms)", "Attesa1", 10, 10000, 0, interi}};
    case PaginaIndustria40::Porta2:
        return {{attesa + " (ms)", "Attesa2", 10, 10000, 0, interi}};
    case PaginaIndustria40::Automatico:
        return {{attesa + " (s)", "SecAttesa", 0.001, 1, 3, {0.001, 0.01, 0.1}}};
    case PaginaIndustria40::Fresa:
        return {{attesa + " (s)", "SecAttesa", 0, 900, 1, decimi, true}};
    case PaginaIndustria40::Piantatrice: {
        // The upper limit never drops below the lower one of 0.1, because clamping with crossed
        // limits is undefined. An implement with LargMax 0 leaves 0.1 as the sole width.
        double largMax = 0.1;
        if (d_.Attrezzo)
            if (const auto t = d_.Attrezzo->Corrente())
                largMax = std::max(0.1, t->LargMax);
        return {{TestoIndustria40("StrPointsMarker"), "MinValorePress", 0, 10000, 0, interi, true},
                {TestoIndustria40("StrToolWidth"), "LarghezzaBarra", 0.1, largMax, 2, {0.01, 0.1, 1}}};
    }
    case PaginaIndustria40::RaccogliFrutta:
        return {{"Pressione", "MinValorePress", 0, 10000, 0, interi},
                {"Alzata", "DiffValoriPeso", 0, 10000, 0, interi},
                {"Rapporto", "RapportoAree", 0, 1, 2, {0.01, 0.1}},
                {"Netto", "NettoPtSuKg", 0, 10000, 0, interi},
                {"Variazione", "VariazNetto", 0, 10000, 0, interi}};
    case PaginaIndustria40::Rotopressa:
    case PaginaIndustria40::Vendemmiatrice:
        return {{attesa + " 1 (s)", "SecAttesa1", 0, 900, 1, decimi, true},
                {attesa + " 2 (s)", "SecAttesa2", 0, 900, 1, decimi, true}};
    case PaginaIndustria40::Settaggi:
        return {};
    }
    return {};
}

// Pages with one value ignore i, and pages with two treat any index but 0 as the second. Without
// an implement the result is 0.
double TFinIndustria40::Valore(PaginaIndustria40 p, std::size_t i) const
{
    if (!d_.Attrezzo)
        return 0.0;
    const auto t = d_.Attrezzo->Corrente();
    if (!t)
        return 0.0;
    const TIndustria40Dev& s = t->Industria40Dev[static_cast<std::size_t>(numero_)];
    switch (p) {
    case PaginaIndustria40::Porta1:
        return s.Attesa1;
    case PaginaIndustria40::Porta2:
        return s.Attesa2;
    case PaginaIndustria40::Automatico:
        return t->Industria40AutoDev.SecAttesa;
    case PaginaIndustria40::Fresa:
        return t->IndFresaDev.SecAttesa;
    case PaginaIndustria40::Piantatrice:
        return i == 0 ? t->IndPiantatriceDev.MinValorePress : t->IndPiantatriceDev.LarghezzaBarra;
    case PaginaIndustria40::RaccogliFrutta: {
        const TIndRaccogliFruttaDev& r = t->IndRaccogliFruttaDev;
        const double v[] = {static_cast<double>(r.MinValorePress), static_cast<double>(r.DiffValoriPeso),
                            r.RapportoAree, static_cast<double>(r.NettoPtSuKg), static_cast<double>(r.VariazNetto)};
        return i < std::size(v) ? v[i] : 0.0;
    }
    case PaginaIndustria40::Rotopressa:
        return i == 0 ? t->IndRotopressaDev.SecAttesa1 : t->IndRotopressaDev.SecAttesa2;
    case PaginaIndustria40::Vendemmiatrice:
        return i == 0 ? t->IndVendemmiatriceDev.SecAttesa1 : t->IndVendemmiatriceDev.SecAttesa2;
    case PaginaIndustria40::Settaggi:
        break;
    }
    return 0.0;
}

void TFinIndustria40::ImpostaValore(PaginaIndustria40 p, std::size_t i, double v)
{
    const std::vector<ValorePagina> valori = Valori(p);
    // An index beyond the page's rows is refused here, which the pointer table below relies on.
    // NaN is refused too, since clamp would let it through.
    if (i >= valori.size() || !std::isfinite(v))
        return;
    v = std::clamp(v, valori[i].Min, valori[i].Max);
    // Integer fields take the rounded value, so 12.6 is stored as 13. Their limits end at 10000,
    // well within 32 bits.
    const auto intero = static_cast<std::int32_t>(std::lround(v));
    const std::size_t n = static_cast<std::size_t>(numero_);
    modificaTool([&](TDatiAttrezzo& t) {
        switch (p) {
        case PaginaIndustria40::Porta1:
            t.Industria40Dev[n].Attesa1 = intero;
            break;
        case PaginaIndustria40::Porta2:
            t.Industria40Dev[n].Attesa2 = intero;
            break;
        case PaginaIndustria40::Automatico:
            t.Industria40AutoDev.SecAttesa = v;
            break;
        case PaginaIndustria40::Fresa:
            t.IndFresaDev.SecAttesa = v;
            break;
        case PaginaIndustria40::Piantatrice:
            if (i == 0)
                t.IndPiantatriceDev.MinValorePress = intero;
            else
                t.IndPiantatriceDev.LarghezzaBarra = v;
            break;
        case PaginaIndustria40::RaccogliFrutta: {
            TIndRaccogliFruttaDev& r = t.IndRaccogliFruttaDev;
            // The null entry keeps the positions in line with Valori; index 2 is the ratio, a
            // double, and is handled before the table is used.
            std::int32_t* interi[] = {&r.MinValorePress, &r.DiffValoriPeso, nullptr, &r.NettoPtSuKg, &r.VariazNetto};
            if (i == 2)
                r.RapportoAree = v;
            else
                *interi[i] = intero;
            break;
        }
        case PaginaIndustria40::Rotopressa:
            (i == 0 ? t.IndRotopressaDev.SecAttesa1 : t.IndRotopressaDev.SecAttesa2) = v;
            break;
        case PaginaIndustria40::Vendemmiatrice:
            (i == 0 ? t.IndVendemmiatriceDev.SecAttesa1 : t.IndVendemmiatriceDev.SecAttesa2) = v;
            break;
        case PaginaIndustria40::Settaggi:
            break;
        }
    });
}

// Reads false when there is no current implement.
bool TFinIndustria40::RegistraPesata() const
{
    if (!d_.Attrezzo)
        return false;
    const auto t = d_.Attrezzo->Corrente();
    return t && t->IndRaccogliFruttaDev.RegistraPesata;
}

void TFinIndustria40::ImpostaRegistraPesata(bool v)
{
    modificaTool([v](TDatiAttrezzo& t) { t.IndRaccogliFruttaDev.RegistraPesata = v; });
}

} // namespace velkor
