/*
 * Turns the set of enabled planter configurations into feature flags, a board type, board
 * addresses and a map from each action to a numbered channel, button or sensor. ConfigurazioneDa
 * comes first, because the address functions and SettaggiScheda read the flags it derives.
 * SettaggiScheda then lays the operator's values over the built-in defaults, sizes the boards,
 * assigns the actions and writes the merged section back. At run time the MappaCanali lookups find
 * an action's board by comparing addresses, and answer null or 0 for an action that is not
 * assigned.
 */
#include "piledriver/configurazione_pianta_pali.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

#include "core/ini_file.h"
#include "core/stringhe.h"

namespace velkor {

namespace {

// Indexed by the numeric value of ConfigPali, so the order must follow that enum. The names also
// serve as section names in the file and are compared with upper-cased device names, so a
// lower-case letter here would never match.
constexpr std::array<std::string_view, kConfigPali> kNomiConfig = {
    "ZANTREL PALI",     "PERVOSK VITI",       "QUILMAR VITI",      "DREVANTO PALI 1",   "DREVANTO PALI 2",
    "KOLMIRA VITI 1",   "KOLMIRA VITI 2",     "KOLMIRA VITI 3",    "KOLMIRA EA01",      "VESTRUN VITI",
    "VESTRUN NOCCIOLATE", "TRUNMEL PALI",     "ALBRUSK PALI",      "GELMOVA VITI 1",    "GELMOVA VITI 2",
    "GELMOVA VITI 3",   "NUVARKO 1",          "NUVARKO 2",         "ORPELT",            "WENDAMO 560 - 336",
    "WENDAMO 544 - 336", "WENDAMO 556 - 344", "ELDRISK VITI",      "BISTRAVO PALI",     "CAMURIX PALI",
};

// These three tables are indexed by their action enums and must keep the same order. The texts are
// also the keys of the settings section, matched with their exact letter case, so renaming one
// cuts off the values operators have already stored.
constexpr std::array<std::string_view, kAzCnl> kNomiCnl = {
    "CnlPosSx",  "CnlPosDx",  "CnlPosUp",    "CnlPosDn",    "CnlPosSxDx", "CnlPosUpDn", "CnlPosDouble", "CnlInclSx",
    "CnlInclDx", "CnlInclUp", "CnlInclDn",   "CnlInclSxDx", "CnlInclUpDn", "CnlInclDouble", "CnlPisGo", "CnlPisRt",
    "CnlMrtlGo", "CnlMrtlRt", "CnlAltSxUp",  "CnlAltSxDn",  "CnlAltDxUp", "CnlAltDxDn",
};
constexpr std::array<std::string_view, kAzBtn> kNomiBtn = {
    "BtnPosSx",  "BtnPosDx",  "BtnPosUp",   "BtnPosDn",   "BtnPosAuto", "BtnInclSx",  "BtnInclDx",
    "BtnInclUp", "BtnInclDn", "BtnInclAuto", "BtnPisGo",  "BtnPisRt",   "BtnPisGoRt", "BtnPisAuto",
    "BtnMrtlGo", "BtnMrtlRt", "BtnAltSxUp", "BtnAltSxDn", "BtnAltDxUp", "BtnAltDxDn", "BtnAltAuto",
};
constexpr std::array<std::string_view, kAzSens> kNomiSens = {"SensorPstn", "SensorMrtlOn", "SensorMrtlEnd"};

// The default sections, in the order their keys are read and written.
const char* testoPredefinito(ConfigPali c)
{
    // Each text is a list of key=value entries parted by exactly one space; a doubled space would
    // give an entry with an empty key. A mapping value is an input or output number, optionally
    // followed by ";" and the board: "3;2" is number 3 on board 2. Pieces of a literal that
    // continue on the next line must therefore end with a space.
    switch (c) {
    case ConfigPali::Zantrel:
        return "Box1Canali=4 Box1Pulsanti=8 CnlPosSx=1 CnlPosDx=2 CnlPosUp=3 CnlPosDn=4 BtnPosSx=1 BtnPosDx=2 "
               "BtnPosUp=3 BtnPosDn=4 BtnPosAuto=5";
    case ConfigPali::Pervosk:
        // Several actions may share one input: button 5 of board 2 serves BtnPosAuto, BtnInclAuto
        // and BtnPisAuto here. Channels are numbered per board, so 3;2 and 3;1 are different
        // outputs.
        return "Box1Canali=4 Box1Pulsanti=8 Box2Canali=4 Box2Pulsanti=8 CnlPosSx=3;2 CnlPosDx=4;2 CnlInclSx=3;1 "
               "CnlInclDx=4;1 CnlInclUp=1;1 CnlInclDn=2;1 CnlPisGo=1;2 BtnPosSx=6;2 BtnPosDx=8;2 BtnPosAuto=5;2 "
               "BtnInclAuto=5;2 BtnPisGoRt=7;2 BtnPisAuto=5;2";
    case ConfigPali::Quilmar:
        return "Box1Canali=2 Box1Pulsanti=4 Box2Canali=2 Box2Pulsanti=4 CnlPosSx=1;1 CnlPosDx=2;1 CnlPisGo=1;2 "
               "CnlPisRt=2;2 BtnPosAuto=1;1 BtnPisAuto=1;2";
    case ConfigPali::Drevanto1:
        return "Box1Canali=2 Box1Pulsanti=4 Box2Canali=2 Box2Pulsanti=4 CnlPosSxDx=2;1 CnlPosUpDn=1;1 "
               "CnlInclSxDx=2;2 CnlInclUpDn=1;2 BtnPosSx=1;1 BtnPosDx=2;1 BtnPosUp=3;1 BtnPosDn=4;1 BtnInclSx=1;2 "
               "BtnInclDx=2;2 BtnInclUp=3;2 BtnInclDn=4;2";
    case ConfigPali::Drevanto2:
        return "Box1Canali=4 Box1Pulsanti=4 Box2Canali=4 Box2Pulsanti=4 CnlPosSxDx=1;1 CnlPosUpDn=2;1 "
               "CnlInclSxDx=1;2 CnlInclUpDn=2;2";
    case ConfigPali::Kolmira1:
        return "Box1Canali=2 Box1Pulsanti=4 Box2Canali=4 Box2Pulsanti=8 CnlPosSx=1;1 CnlPosDx=2;1 CnlPisGo=4;2 "
               "CnlPisRt=3;2 CnlPosDouble=1;2 BtnPosSx=3;1 BtnPosDx=4;1 BtnPosAuto=1;1 BtnPisGo=8;2 BtnPisRt=7;2 "
               "BtnPisAuto=2;1";
    case ConfigPali::Kolmira2:
        return "Box1Canali=4 Box1Pulsanti=8 Box2Canali=4 Box2Pulsanti=8 CnlPosSx=1;1 CnlPosDx=2;1 CnlPisGo=4;1 "
               "CnlPisRt=3;1 CnlAltSxUp=1;2 CnlAltSxDn=2;2 CnlAltDxUp=3;2 CnlAltDxDn=4;2 BtnPosSx=1;1 BtnPosDx=2;1 "
               "BtnPosAuto=7;1 BtnPisGo=4;1 BtnPisRt=3;1 BtnPisAuto=8;1 BtnAltSxUp=5;2 BtnAltSxDn=6;2 "
               "BtnAltDxUp=7;2 BtnAltDxDn=8;2 BtnAltAuto=6;1";
    case ConfigPali::Kolmira3:
        return "Box1Canali=4 Box1Pulsanti=8 CnlPosSx=1 CnlPosDx=2 CnlPisGo=3 CnlPisRt=4 BtnPosSx=1 BtnPosDx=2 "
               "BtnPosAuto=5 BtnPisGo=3 BtnPisRt=4 BtnPisAuto=5";
    case ConfigPali::KolmiraEA01:
        return "Box1Canali=2 Box1Pulsanti=4 Box2Canali=2 Box2Pulsanti=4 CnlPosSx=1;1 CnlPosDx=2;1 CnlPisGo=1;2 "
               "CnlPisRt=2;2 BtnPosSx=1;1 BtnPosDx=2;1 BtnPosAuto=3;1 BtnPisGo=1;2 BtnPisRt=2;2 BtnPisAuto=3;2";
    case ConfigPali::Vestrun1:
    case ConfigPali::Vestrun2:
        return "Box1Canali=8 Box1Pulsanti=8 CnlPosSx=1 CnlPosDx=2 CnlInclSx=3 CnlInclDx=4 CnlPisGo=5 BtnPosSx=1 "
               "BtnPosDx=2 BtnInclSx=3 BtnInclDx=4 BtnPosAuto=5 BtnInclAuto=6 BtnPisAuto=5";
    case ConfigPali::Trunmel:
        return "Box1Canali=8 Box1Pulsanti=8 CnlPosSx=5 CnlPosDx=6 CnlPosUp=7 CnlPosDn=8 BtnPosSx=5 BtnPosDx=6 "
               "BtnPosUp=7 BtnPosDn=8 BtnPosAuto=4";
    case ConfigPali::Albrusk:
        return "Box1Canali=8 Box1Pulsanti=12 Box1Sensori=8 CnlInclUp=1 CnlInclDn=2 CnlInclSx=3 CnlInclDx=4 "
               "CnlPosDx=5 CnlPosSx=6 CnlMrtlRt=7 CnlMrtlGo=8 BtnPosDx=5 BtnPosSx=6 BtnMrtlRt=7 BtnMrtlGo=8 "
               "BtnInclAuto=9 BtnPosAuto=10 SensorMrtlOn=1 SensorMrtlEnd=2";
    case ConfigPali::Gelmova1:
    case ConfigPali::Gelmova2:
    case ConfigPali::Gelmova3:
        return "Box1Canali=4 Box1Pulsanti=8 CnlPosSx=1 CnlPosDx=2 CnlPisGo=3 CnlPisRt=4 BtnPosSx=1 BtnPosDx=2 "
               "BtnPosAuto=5 BtnPisGo=3 BtnPisRt=4 BtnPisAuto=5 BtnPisGoRt=6";
    case ConfigPali::Nuvarko1:
        return "Box1Canali=4 Box1Pulsanti=8 CnlPisGo=3 CnlPisRt=4 BtnPisGo=3 BtnPisRt=4 BtnPisAuto=5";
    case ConfigPali::Nuvarko2:
        return "Box1Canali=2 Box1Pulsanti=4 CnlPisGo=1 CnlPisRt=2 BtnPisGo=1 BtnPisRt=2 BtnPisAuto=3";
    case ConfigPali::Orpelt:
        return "Box1Canali=2 Box1Pulsanti=4 CnlInclUp=1 CnlInclDn=2 BtnInclUp=1 BtnInclDn=2 BtnInclAuto=3";
    case ConfigPali::Wendamo560336:
    case ConfigPali::Wendamo544336:
    case ConfigPali::Wendamo556344:
        return "Box1Canali=4 Box1Pulsanti=12 CnlPosSxDx=1 CnlPosUpDn=2 CnlInclSxDx=3 CnlInclUpDn=4 BtnPosSx=1 "
               "BtnPosDx=2 BtnPosUp=3 BtnPosDn=4 BtnInclSx=5 BtnInclDx=6 BtnInclUp=7 BtnInclDn=8 BtnPosAuto=9 "
               "BtnInclAuto=10";
    case ConfigPali::Eldrisk:
        return "Box1Canali=4 Box1Pulsanti=8 Box1Sensori=8 CnlPosSx=1 CnlPosDx=2 CnlPisGo=3 CnlPisRt=4 BtnPosSx=1 "
               "BtnPosDx=2 BtnPosAuto=5 BtnPisGo=3 BtnPisRt=4 BtnPisAuto=5 SensorPstn=8";
    case ConfigPali::Bistravo:
        return "Box1Canali=8 Box1Pulsanti=8 CnlInclSx=1 CnlInclDx=2 CnlInclUp=3 CnlInclDn=4 CnlPosSx=7 CnlPosDx=8 "
               "BtnInclSx=1 BtnInclDx=2 BtnInclUp=3 BtnInclDn=4 BtnPosSx=7 BtnPosDx=8";
    case ConfigPali::Camurix:
        return "Box1Canali=8 Box1Pulsanti=8 CnlInclSx=1 CnlInclDx=2 CnlInclUp=3 CnlInclDn=4 CnlPosUp=5 CnlPosDn=6 "
               "CnlPosSx=7 CnlPosDx=8 BtnInclSx=1 BtnInclDx=2 BtnInclUp=3 BtnInclDn=4 BtnPosUp=5 BtnPosDn=6 "
               "BtnPosSx=7 BtnPosDx=8 BtnPosAuto=9 BtnInclAuto=10";
    }
    // Reached only with a value outside the listed configurations; the empty text then gives no
    // keys at all.
    return "";
}

int intero(std::string_view t)
{
    // The whole trimmed text must be a number: "12" gives 12, while "12a", an empty text or a
    // value too large for int gives 0. A negative number is accepted here, so the callers limit
    // the range themselves.
    const std::string s = TRIMALL(t);
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size())
        return 0;
    return v;
}

template <class A, std::size_t N>
std::optional<std::size_t> indiceNome(const std::array<std::string_view, N>& nomi, std::string_view k)
{
    // An exact, case-sensitive comparison; nullopt tells the caller to try the next table.
    for (std::size_t i = 0; i < N; ++i)
        if (nomi[i] == k)
            return i;
    return std::nullopt;
}

void assegnaAzione(Azione& a, std::int32_t numero, const std::string& indirizzo)
{
    // Keeps number and address together: either both are set or the action is cleared to 0 and an
    // empty text. A board without an address thus leaves its actions unassigned, and a negative
    // number counts as 0.
    a.N = indirizzo.empty() ? 0 : std::max(numero, 0);
    a.Indirizzo = a.N == 0 ? std::string() : indirizzo;
}

} // namespace

// This and the NomeAzione functions index their tables without a range check, so only real
// enumerators may be passed. The views point to static text and stay valid for the whole run.
std::string_view NomeConfigPali(ConfigPali c) { return kNomiConfig[static_cast<std::size_t>(c)]; }
const std::array<std::string_view, kConfigPali>& NomiConfigPali() { return kNomiConfig; }
std::string_view NomeAzione(AzCnl a) { return kNomiCnl[static_cast<std::size_t>(a)]; }
std::string_view NomeAzione(AzBtn a) { return kNomiBtn[static_cast<std::size_t>(a)]; }
std::string_view NomeAzione(AzSens a) { return kNomiSens[static_cast<std::size_t>(a)]; }

ConfigurazionePali ConfigurazioneDa(const std::array<bool, kConfigPali>& flags)
{
    using C = ConfigPali;
    ConfigurazionePali c;
    // Mod must be filled before anything else: c is otherwise freshly built, and the queries below
    // have only these flags to work from. More than one configuration may be on at a time, so most
    // results are an "or" over those that have the feature.
    c.Mod = flags;
    auto h = [&](C x) { return c.Ha(x); };
    c.ModPiantaPali = h(C::Zantrel) || c.ModDrevanto() || h(C::Trunmel) || h(C::Albrusk) || h(C::Orpelt) ||
                      c.ModWendamo() || h(C::Bistravo) || h(C::Camurix);
    c.ModPiantaViti = h(C::Pervosk) || h(C::Quilmar) || c.ModKolmira() || c.ModVestrun() || c.ModGelmova() ||
                      c.ModNuvarko() || h(C::Eldrisk);
    c.ModSerial = h(C::Drevanto2) || h(C::KolmiraEA01) || h(C::Albrusk) || h(C::Gelmova2) || h(C::Gelmova3) ||
                  c.ModNuvarko() || h(C::Orpelt) || c.ModWendamo() || h(C::Bistravo) || h(C::Camurix);
    // The three excluded configurations do not veto the flag, they just do not raise it: Orpelt
    // alone leaves ModCentra false, Orpelt with Zantrel makes it true.
    bool altra = false;
    for (int i = 0; i < kConfigPali; ++i) {
        const C x = static_cast<C>(i);
        if (flags[static_cast<std::size_t>(i)] && x != C::Nuvarko1 && x != C::Nuvarko2 && x != C::Orpelt)
            altra = true;
    }
    c.ModCentra = altra;
    c.ModInclin = h(C::Pervosk) || c.ModDrevanto() || c.ModVestrun() || h(C::Albrusk) || h(C::Orpelt) ||
                  c.ModWendamo() || h(C::Bistravo) || h(C::Camurix);
    // Copies a result from above, so it must stay after ModPiantaViti; ModCentraSempre in turn
    // needs ModPistone, ModMartello and ModTrivella already set.
    c.ModPistone = c.ModPiantaViti;
    c.ModMartello = h(C::Albrusk);
    c.ModTrivella = h(C::Trunmel);
    c.ModAltezza = h(C::Kolmira2);
    c.ModBolla = h(C::Pervosk) || c.ModDrevanto() || h(C::Kolmira2);
    c.ModCentraSempre = c.ModPistone || c.ModMartello || c.ModTrivella;
    c.ModCentraDisatt = h(C::Kolmira2);
    c.ModDueAntenne = h(C::Kolmira2) || c.ModGelmova();
    c.ModDueInclin = h(C::Kolmira2);
    c.ModSceltaProp = h(C::Zantrel) || h(C::Pervosk) || h(C::Quilmar);
    c.ModImpAttesa = h(C::Wendamo560336);
    // The same pattern as for ModCentra: one enabled configuration outside the three excluded ones
    // is enough.
    bool setScheda = false;
    for (int i = 0; i < kConfigPali; ++i) {
        const C x = static_cast<C>(i);
        if (flags[static_cast<std::size_t>(i)] && x != C::Drevanto1 && x != C::Wendamo560336 &&
            x != C::Wendamo544336)
            setScheda = true;
    }
    c.ModSetScheda = setScheda;
    c.ModAlternPos = h(C::Trunmel);
    c.ModAlternIncl = false;
    c.ModDoublePos = h(C::Drevanto2) || h(C::Trunmel) || h(C::Wendamo556344);
    c.ModDoubleIncl = h(C::Drevanto2) || h(C::Albrusk) || h(C::Wendamo556344);
    // These are the configurations whose default sections use one channel for both directions of
    // an axis (CnlPosSxDx, CnlPosUpDn, CnlInclSxDx, CnlInclUpDn). Changing a default section to or
    // from such channels means changing this flag too.
    c.ModUnitedPos = c.ModDrevanto() || c.ModWendamo();
    c.ModUnitedIncl = c.ModUnitedPos;
    c.ThreadAttivo = c.ModPiantaPali || c.ModPiantaViti;
    return c;
}

int SceltaOnOffProporzionale(const ConfigurazionePali& c, const TPiantaPaliDev& d)
{
    // 0 means that the machine offers no choice, 1 proportional and -1 on/off. The 0 must be kept
    // apart from -1, as d.SchedaProporzionale may hold a setting that does not apply to this
    // machine.
    if (!c.ModSceltaProp)
        return 0;
    return d.SchedaProporzionale ? 1 : -1;
}

int SchedaUtilizzata(const ConfigurazionePali& c, const TPiantaPaliDev& d)
{
    using C = ConfigPali;
    auto h = [&](C x) { return c.Ha(x); };
    // The tests are not exclusive: with several configurations on, the last one that matches
    // decides, so their order is a priority. Zantrel with Wendamo544336 gives 7, whatever Zantrel
    // chose before. With no configuration on the result stays 0.
    int t = 0;
    if (h(C::Zantrel) || h(C::Pervosk) || h(C::Quilmar) || h(C::Kolmira1) || c.ModVestrun() || h(C::Gelmova1) ||
        h(C::Eldrisk))
        t = SceltaOnOffProporzionale(c, d) == 1 ? 3 : 2;
    if (h(C::Drevanto1))
        t = 4;
    if (h(C::Drevanto2) || h(C::KolmiraEA01) || h(C::Gelmova2) || h(C::Nuvarko1) || h(C::Orpelt) ||
        h(C::Wendamo556344))
        t = 6;
    if (h(C::Kolmira2) || h(C::Kolmira3) || h(C::Trunmel))
        t = 3;
    if (h(C::Albrusk) || h(C::Gelmova3) || h(C::Nuvarko2) || h(C::Bistravo) || h(C::Camurix))
        t = 5;
    if (h(C::Wendamo560336))
        t = 8;
    if (h(C::Wendamo544336))
        t = 7;
    return t;
}

int SchedaAlternativa(const ConfigurazionePali& c, const TPiantaPaliDev& d)
{
    // Kolmira1 does not raise ModSerial by itself, so on its own the alternative is 3; it becomes
    // 6 only when a serial configuration is enabled beside it. Without Kolmira1 the alternative is
    // the normal board.
    if (c.Ha(ConfigPali::Kolmira1))
        return c.ModSerial ? 6 : 3;
    return SchedaUtilizzata(c, d);
}

bool SchedaTimer(int tipo) { return tipo == 2 || tipo == 5; }

std::string OttieniIndirizzo1(const ConfigurazionePali& c, const TPiantaPaliDev& d)
{
    if (!c.ModSerial)
        return d.Indirizzo1;
    // The serial form is "port - command", or the bare port when there is no command. OttieniPorta
    // and OttieniComando take it apart at the "-", so a dash inside either part would upset the
    // split.
    return d.Cmd1.empty() ? d.Porta1 : d.Porta1 + " - " + d.Cmd1;
}

std::string OttieniIndirizzo2(const ConfigurazionePali& c, const TPiantaPaliDev& d)
{
    if (!c.ModSerial)
        return d.Indirizzo2;
    // A missing second port falls back to the first only when a second command is given, which
    // lets two boards share one line: Porta1 "COM3" with Cmd2 "02" gives "COM3 - 02". With
    // neither, the address is empty and board 2's actions stay unassigned.
    const std::string porta = !d.Porta2.empty() ? d.Porta2 : (!d.Cmd2.empty() ? d.Porta1 : std::string());
    return d.Cmd2.empty() ? porta : porta + " - " + d.Cmd2;
}

std::string OttieniPorta(std::string_view indirizzo) { return TRIMALL(Token(indirizzo, 1, "-")); }
std::string OttieniComando(std::string_view indirizzo) { return TRIMALL(Token(indirizzo, 2, "-")); }

void AssegnaScheda(BoxScheda& b, int canali, int pulsanti, int sensori, std::string indirizzo)
{
    b.Indirizzo = std::move(indirizzo);
    b.Tentativi = 0;
    // One slot more than the count, because inputs and outputs are numbered from 1 and index 0 is
    // just filler: 4 channels give 5 slots, used as 1 to 4. The clamp comes before the addition,
    // so a negative count gives a single slot and a huge one from the file cannot ask for
    // unlimited memory.
    auto conta = [](int n) { return static_cast<std::size_t>(std::clamp(n, 0, kMaxIngressiScheda)) + 1; };
    b.CnlScheda.assign(conta(canali), CanaleScheda{});
    b.Pulsante.assign(conta(pulsanti), 0);
    b.Sensore.assign(conta(sensori), 0);
}

BoxScheda* MappaCanali::Scheda(const Azione& a)
{
    // The cast only gives back the write access the caller already has, since this overload runs
    // on a non-const map; the search itself is kept in one place.
    return const_cast<BoxScheda*>(std::as_const(*this).Scheda(a));
}

const BoxScheda* MappaCanali::Scheda(const Azione& a) const
{
    // The empty address must be refused before the comparisons, or it would match a board that was
    // never set up and whose address is empty too.
    if (a.N <= 0 || a.Indirizzo.empty())
        return nullptr;
    // Board 2 is tried first, so it takes the actions of both when the two boards have the same
    // address. NumeroScheda and the SuScheda functions follow the same choice.
    if (a.Indirizzo == Box2.Indirizzo)
        return &Box2;
    if (a.Indirizzo == Box1.Indirizzo)
        return &Box1;
    return nullptr;
}

int MappaCanali::NumeroScheda(const Azione& a) const
{
    const BoxScheda* b = Scheda(a);
    return b == &Box1 ? 1 : (b == &Box2 ? 2 : 0);
}

CanaleScheda* MappaCanali::Canale(AzCnl a) { return const_cast<CanaleScheda*>(std::as_const(*this).Canale(a)); }

const CanaleScheda* MappaCanali::Canale(AzCnl a) const
{
    const Azione& az = (*this)[a];
    const BoxScheda* b = Scheda(az);
    // An action's number can lie past the end of its board, so it is checked before it is used as
    // an index. Because slot 0 is filler, the number indexes the vector without an offset.
    if (!b || az.N > b->Canali())
        return nullptr;
    return &b->CnlScheda[static_cast<std::size_t>(az.N)];
}

int MappaCanali::SuScheda(AzCnl a, const BoxScheda& b) const
{
    // Boards are compared by pointer, so b must be Box1 or Box2 of this very map; a copy with the
    // same address gives 0. The result is the number on that board, or 0 when the action is
    // elsewhere, unassigned or out of range.
    const Azione& az = (*this)[a];
    return Scheda(az) == &b && az.N <= b.Canali() ? az.N : 0;
}
int MappaCanali::SuScheda(AzBtn a, const BoxScheda& b) const
{
    const Azione& az = (*this)[a];
    return Scheda(az) == &b && az.N <= b.Pulsanti() ? az.N : 0;
}
int MappaCanali::SuScheda(AzSens a, const BoxScheda& b) const
{
    const Azione& az = (*this)[a];
    return Scheda(az) == &b && az.N <= b.Sensori() ? az.N : 0;
}

std::int32_t MappaCanali::StatoCanale(AzCnl a) const
{
    const CanaleScheda* c = Canale(a);
    // An unassigned channel reads as 0, just like a channel whose value is 0; a caller that must
    // tell them apart has to ask Canale for null.
    return c ? c->Canale : 0;
}
std::int32_t MappaCanali::CanaleNullo(AzCnl a) const
{
    const CanaleScheda* c = Canale(a);
    return c ? c->CnlNullo : 0;
}
std::int32_t MappaCanali::StatoPulsante(AzBtn a) const
{
    const Azione& az = (*this)[a];
    const BoxScheda* b = Scheda(az);
    // The null test must come first, as the range check and the index both go through b.
    return b && az.N <= b->Pulsanti() ? b->Pulsante[static_cast<std::size_t>(az.N)] : 0;
}
bool MappaCanali::StatoSensore(AzSens a) const
{
    const Azione& az = (*this)[a];
    const BoxScheda* b = Scheda(az);
    return b && az.N <= b->Sensori() && b->Sensore[static_cast<std::size_t>(az.N)] != 0;
}

VoceMappa LeggiVoceMappa(std::string_view valore)
{
    VoceMappa v;
    const std::size_t p = valore.find(';');
    // Without a ";" the position is npos and substr takes the whole text. "3;2" gives number 3 on
    // board 2; "3;7" or "3;x" gives number 3 and leaves Scheda at its default.
    v.N = intero(valore.substr(0, p));
    if (p != std::string_view::npos && intero(valore.substr(p + 1)) == 2)
        v.Scheda = 2;
    return v;
}

std::vector<std::pair<std::string, std::string>> ChiaviPredefinite(ConfigPali c)
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::string_view t = testoPredefinito(c);
    std::size_t i = 0;
    while (i < t.size()) {
        // The last entry has no space after it, so its end is the end of the text; i then passes
        // the size and the loop stops.
        std::size_t j = t.find(' ', i);
        if (j == std::string_view::npos)
            j = t.size();
        const std::string_view voce = t.substr(i, j - i);
        const std::size_t u = voce.find('=');
        out.emplace_back(std::string(voce.substr(0, u)), std::string(voce.substr(u + 1)));
        i = j + 1;
    }
    return out;
}

MappaCanali SettaggiScheda(const ConfigurazionePali& c, const TPiantaPaliDev& d,
                           const std::array<std::string, 4>& dispositivi, const std::filesystem::path& file,
                           std::string* errore)
{
    MappaCanali m;
    // The section: the first of the implement's devices that is a
    // configuration the machine has.
    std::string sezione;
    // The slots are searched in order, and the first whose trimmed, upper-cased name belongs to an
    // enabled configuration gives the section. A known name that is not enabled is passed over.
    for (const std::string& slot : dispositivi) {
        const std::string nome = Upper(TRIMALL(slot));
        for (int i = 0; i < kConfigPali && sezione.empty(); ++i)
            if (c.Mod[static_cast<std::size_t>(i)] && kNomiConfig[static_cast<std::size_t>(i)] == nome)
                sezione = nome;
        if (!sezione.empty())
            break;
    }
    // With no matching device the map stays empty, and the file is neither read nor written.
    if (sezione.empty())
        return m;
    const std::string ind1 = OttieniIndirizzo1(c, d);
    const std::string ind2 = OttieniIndirizzo2(c, d);

    IniFile ini;
    std::error_code ec;
    // A missing file is normal: ini stays empty, the defaults apply and the save below creates the
    // section. The error_code form keeps a failed check from throwing.
    if (std::filesystem::exists(file, ec))
        ini.load(file);
    // The operator's values, with the key's spelling as written (the
    // lookups of IniFile ignore the letter case, this one must not).
    std::vector<std::pair<std::string, std::string>> utente;
    for (const std::string& k : ini.keys(sezione))
        utente.emplace_back(k, ini.readString(sezione, k, ""));
    // The returned pointer goes into utente, so that list must not change once the lookups have
    // begun. Null means that the operator has no such key, which differs from an empty value: an
    // empty value replaces the default and reads as 0.
    auto valoreUtente = [&utente](const std::string& k) -> const std::string* {
        for (const auto& [chiave, valore] : utente)
            if (chiave == k)
                return &valore;
        return nullptr;
    };

    // The section is built whole and saved once.
    std::vector<std::pair<std::string, std::string>> scritte;
    // Every enabled configuration is merged into the one section, not just the one that names it,
    // and later ones overwrite earlier ones. With Zantrel and Trunmel on, Box1Canali becomes 8 and
    // CnlPosSx 5, unless the operator's section holds these keys, in which case its values win for
    // both.
    for (int i = 0; i < kConfigPali; ++i) {
        if (!c.Mod[static_cast<std::size_t>(i)])
            continue;
        // Indices 1 and 2 are the board numbers; element 0 is not used. The counts start from 0
        // for each configuration.
        int canali[3] = {0, 0, 0}, pulsanti[3] = {0, 0, 0}, sensori = 0;
        bool box2 = false;
        for (const auto& voce : ChiaviPredefinite(static_cast<ConfigPali>(i))) {
            const std::string& k = voce.first;
            const std::string& predefinito = voce.second;
            const std::string* u = valoreUtente(k);
            const std::string valore = u ? *u : predefinito;
            // A key seen before keeps its place and takes the new value, so each key is written
            // once and in the order of its first appearance.
            auto gia = std::find_if(scritte.begin(), scritte.end(), [&k](const auto& p) { return p.first == k; });
            if (gia == scritte.end())
                scritte.emplace_back(k, valore);
            else
                gia->second = valore;
            if (k == "Box1Canali")
                canali[1] = intero(valore);
            else if (k == "Box1Pulsanti")
                pulsanti[1] = intero(valore);
            else if (k == "Box1Sensori")
                sensori = intero(valore);
            else if (k == "Box2Canali")
                canali[2] = intero(valore), box2 = true;
            else if (k == "Box2Pulsanti")
                pulsanti[2] = intero(valore), box2 = true;
            else {
                // Only keys from the default sections get here, so an unknown key in the
                // operator's section has no effect. The three tables are tried in turn, and a key
                // found in none of them is still written back.
                const VoceMappa v = LeggiVoceMappa(valore);
                const std::string& ind = v.Scheda == 2 ? ind2 : ind1;
                if (auto a = indiceNome<AzCnl>(kNomiCnl, k))
                    assegnaAzione(m.Cnl[*a], v.N, ind);
                else if (auto b = indiceNome<AzBtn>(kNomiBtn, k))
                    assegnaAzione(m.Btn[*b], v.N, ind);
                else if (auto s = indiceNome<AzSens>(kNomiSens, k))
                    assegnaAzione(m.Sens[*s], v.N, ind);
            }
        }
        // Done after all keys of the configuration, when the counts are known. Board 1 is rebuilt
        // on each pass, so the counts of the last enabled configuration hold; board 2 is touched
        // only by a configuration that has Box2 keys, and otherwise keeps what an earlier one gave
        // it.
        AssegnaScheda(m.Box1, canali[1], pulsanti[1], sensori, ind1);
        if (box2)
            AssegnaScheda(m.Box2, canali[2], pulsanti[2], 0, ind2);
    }
    // An action numbered past its board's inputs or outputs stays unassigned.
    for (std::size_t i = 0; i < m.Cnl.size(); ++i)
        if (m.Cnl[i].Assegnata() && m.SuScheda(static_cast<AzCnl>(i), m.Box2) == 0 &&
            m.SuScheda(static_cast<AzCnl>(i), m.Box1) == 0)
            m.Cnl[i] = Azione{};
    // These checks wait until every configuration is merged, because a later one can change a
    // board's size. Clearing acts on the map alone: the number stays as written in scritte, so the
    // operator finds it again in the file and can raise the board's count.
    for (std::size_t i = 0; i < m.Btn.size(); ++i)
        if (m.Btn[i].Assegnata() && m.SuScheda(static_cast<AzBtn>(i), m.Box2) == 0 &&
            m.SuScheda(static_cast<AzBtn>(i), m.Box1) == 0)
            m.Btn[i] = Azione{};
    for (std::size_t i = 0; i < m.Sens.size(); ++i)
        if (m.Sens[i].Assegnata() && m.SuScheda(static_cast<AzSens>(i), m.Box2) == 0 &&
            m.SuScheda(static_cast<AzSens>(i), m.Box1) == 0)
            m.Sens[i] = Azione{};

    // The section is emptied only after its values were copied to utente and merged into scritte.
    // Keys that no enabled configuration has, or that were spelled with other letter case,
    // disappear with it.
    ini.eraseSection(sezione);
    for (const auto& [k, v] : scritte)
        ini.writeString(sezione, k, v);
    std::string err;
    // A failed save does not spoil the result: the map is complete in memory and is returned
    // either way, while the reason goes to errore when the caller gave one.
    if (!ini.save(file, &err) && errore)
        *errore = err.empty() ? "PIANTAPALI.INF not written" : err;
    return m;
}

} // namespace velkor
