/*
 * Exchanges data with the valve boards, over serial or LAN: replies become sensor, button, switch
 * and bubble states, and channel demands become command text. ElaboraRicezione fetches a reply
 * through the transport and writes its states into StatoSchede. In the other direction
 * ValoreToComando has to run before ElaboraComando, because it fills the Comando and CnlNullo that
 * the latter sends and compares. StatoSchede is the shared state between these steps, and a board
 * with an empty address is skipped by all three.
 */
#include "piledriver/schede_pianta_pali.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/stringhe.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"

namespace velkor {

namespace {

// Strips leading blanks only; the result is a view into the caller's text and lives no longer than
// that text.
std::string_view senzaSpazi(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    return t;
}

// A case-sensitive search anywhere in the rest of the line, so "=ON" and " OPEN" both count; an
// empty rest is off.
bool attivo(std::string_view resto)
{
    return resto.find("ON") != std::string_view::npos || resto.find("OPEN") != std::string_view::npos;
}

// "<chiave><numero><resto>" at the start of the line: the whole number.
bool numerata(std::string_view riga, std::string_view chiave, int& numero, std::string_view& resto)
{
    if (!riga.starts_with(chiave))
        return false;
    std::size_t i = chiave.size();
    std::size_t j = i;
    // At most six digits are taken, which keeps the number well inside an int. A seventh digit
    // rejects the line instead of cutting the number short. "In12=ON" with key "In" gives 12 and
    // "=ON".
    while (j < riga.size() && j - i < 6 && riga[j] >= '0' && riga[j] <= '9')
        ++j;
    if (j == i || (j < riga.size() && riga[j] >= '0' && riga[j] <= '9'))
        return false;
    // The outputs are written only from here on, so a rejected line leaves the caller's values
    // untouched.
    numero = 0;
    for (std::size_t k = i; k < j; ++k)
        numero = numero * 10 + (riga[k] - '0');
    resto = riga.substr(j);
    return true;
}

// Any number other than 2 selects the first board.
BoxScheda& scheda(StatoSchede& s, int quale) { return quale == 2 ? s.Mappa.Box2 : s.Mappa.Box1; }

// Reads a command text back as a number. Empty text, or a non-digit met on the way, gives 0.
// Reading stops once the value passes one million, so the result stays at or below 10000009 and
// cannot overflow.
std::int32_t valoreComando(const CanaleScheda& c)
{
    if (c.Comando.empty())
        return 0;
    std::int32_t v = 0;
    for (char ch : c.Comando) {
        if (ch < '0' || ch > '9')
            return 0;
        v = v * 10 + (ch - '0');
        if (v > 1000000)
            return v;
    }
    return v;
}

// The order matters: ValoreToComando takes the first action in the list that is mapped to the
// channel.
constexpr AzCnl kPos[] = {AzCnl::CnlPosSx, AzCnl::CnlPosDx, AzCnl::CnlPosUp, AzCnl::CnlPosDn,
                          AzCnl::CnlPosSxDx, AzCnl::CnlPosUpDn, AzCnl::CnlPosDouble};
constexpr AzCnl kIncl[] = {AzCnl::CnlInclSx, AzCnl::CnlInclDx, AzCnl::CnlInclUp, AzCnl::CnlInclDn,
                           AzCnl::CnlInclSxDx, AzCnl::CnlInclUpDn, AzCnl::CnlInclDouble};

} // namespace

// Splits at CR or LF, so a CRLF pair gives an extra empty line that matches nothing. Where a
// number or key is repeated the first line wins, because try_emplace does not overwrite.
RispostaSchedaPali LeggiRispostaSeriale(std::string_view testo)
{
    RispostaSchedaPali r;
    std::size_t i = 0;
    while (i < testo.size()) {
        std::size_t j = testo.find_first_of("\r\n", i);
        if (j == std::string_view::npos)
            j = testo.size();
        const std::string_view riga = senzaSpazi(testo.substr(i, j - i));
        i = j + 1;
        int n = 0;
        std::string_view resto;
        if (numerata(riga, "Sens", n, resto))
            r.Sens.try_emplace(n, attivo(resto));
        else if (numerata(riga, "In", n, resto))
            r.In.try_emplace(n, attivo(resto));
        else if (riga.starts_with("VG50")) {
            // The key is the text before '=', so "VG50X01=1.25" is stored as "VG50X01" with
            // "1.25"; a line without '=' is dropped.
            const std::size_t u = riga.find('=');
            if (u != std::string_view::npos)
                r.Valori.try_emplace(std::string(riga.substr(0, u)), TRIMALL(riga.substr(u + 1)));
        }
    }
    return r;
}

// Returns the text of the first element with this name. A missing or unclosed element gives
// nullopt, while an empty one gives an empty string; callers rely on that difference to tell
// absent from blank.
std::optional<std::string> ElementoScheda(std::string_view testo, std::string_view nome)
{
    const std::string apre = "<" + std::string(nome) + ">";
    const std::string chiude = "</" + std::string(nome) + ">";
    const std::size_t a = testo.find(apre);
    if (a == std::string_view::npos)
        return std::nullopt;
    const std::size_t inizio = a + apre.size();
    const std::size_t c = testo.find(chiude, inizio);
    if (c == std::string_view::npos)
        return std::nullopt;
    return std::string(testo.substr(inizio, c - inizio));
}

// MAN is looked for first, so a text holding both words counts as manual. The result is -1 for
// manual, 1 for automatic and 0 when neither is found.
int ValoreInterruttore(std::string_view valore)
{
    if (valore.find("MAN") != std::string_view::npos)
        return -1;
    if (valore.find("AUTO") != std::string_view::npos)
        return 1;
    return 0;
}

bool RispostaSerialeIntera(std::string_view letto) { return !letto.empty() && letto.back() == '\n'; }

// One line starting with the prefix is enough; the other lines are not checked. An empty prefix
// accepts any text, even an empty one.
bool RispostaDelPrefisso(std::string_view testo, std::string_view prefisso)
{
    if (prefisso.empty())
        return true;
    std::size_t i = 0;
    while (i < testo.size()) {
        std::size_t j = testo.find_first_of("\r\n", i);
        if (j == std::string_view::npos)
            j = testo.size();
        if (senzaSpazi(testo.substr(i, j - i)).starts_with(prefisso))
            return true;
        i = j + 1;
    }
    return false;
}

// An empty result means silence to ElaboraRicezione. On serial, the address holds both the port
// and the board's command prefix, and the steps must stay in this order: empty the line, ask, then
// read.
std::string TrasportoSchedeProgramma::Ricevi(const BoxScheda& b, bool seriale)
{
    if (b.Indirizzo.empty())
        return {};
    if (!seriale)
        return lan_.LetturaDaLan(b.Indirizzo, "status");
    const std::string porta = OttieniPorta(b.Indirizzo);
    const std::string prefisso = OttieniComando(b.Indirizzo);
    // Only this board's answer: what waits on the line (a late answer of
    // the other board) goes first.
    porte_.SvuotaIngresso(porta);
    // Without a prefix nothing is sent and the code just listens on the port.
    if (!prefisso.empty())
        porte_.ScritturaSuSeriale(porta, prefisso, false, true);
    std::string r = porte_.LetturaRispostaTesto(porta, [](std::string_view t) {
        return RispostaSerialeIntera(t) ? Completezza::Righe : Completezza::Incompleta;
    });
    // An answer without a line bearing the prefix is treated as no answer at all.
    if (!RispostaDelPrefisso(r, prefisso))
        return {};
    return r;
}

// On serial, true says only that the command was handed to the port, not that the board obeyed it.
// On LAN the result is that of the write itself.
bool TrasportoSchedeProgramma::Invia(const BoxScheda& b, bool seriale, std::string_view comando)
{
    if (b.Indirizzo.empty())
        return false;
    if (!seriale)
        return lan_.ScritturaSuLan(b.Indirizzo, comando);
    const std::string porta = OttieniPorta(b.Indirizzo);
    porte_.ScritturaSuSeriale(porta, OttieniComando(b.Indirizzo) + std::string(comando), false, true);
    return true;
}

// Writes the angles as lines in the form LeggiRispostaSeriale reads, such as "VG50X01=1.25", so
// they can be joined to a board's reply. An axis that was not read gets no line, and its key is
// then missing after parsing.
std::string TrasportoSchedeProgramma::RiceviInclinazioni(std::string_view indirizzo, std::string_view chrX,
                                                         std::string_view chrY, std::string_view asxX,
                                                         std::string_view asxY)
{
    if (!incl_ || indirizzo.empty())
        return {};
    const std::string porta = OttieniPorta(indirizzo);
    incl_->InviaInclinometroVG50(porta, chrX, chrY);
    const AngoliInclinometro a = incl_->RiceviInclinometroVG50(porta, chrX, chrY, asxX, asxY);
    std::string out;
    char buf[64];
    if (a.OkX) {
        std::snprintf(buf, sizeof buf, "%.2f", a.X);
        out += "VG50X" + std::string(chrX) + "=" + buf + "\r\n";
    }
    if (a.OkY) {
        std::snprintf(buf, sizeof buf, "%.2f", a.Y);
        out += "VG50Y" + std::string(chrY) + "=" + buf + "\r\n";
    }
    // Drops the last CRLF; the caller puts its own separator between blocks.
    if (out.size() >= 2)
        out.resize(out.size() - 2);
    return out;
}

bool StatoSchede::SchedaBolla(const BoxScheda& b) const
{
    if (!Cfg.ModBolla || b.Indirizzo.empty())
        return false;
    // A LAN machine reads the bubble on the board the setting names; a
    // setting naming no board means the first one.
    if (Dev.IndirBolla == b.Indirizzo)
        return true;
    return false;
}

AzBtn PulsanteAuto(GruppoAuto g)
{
    switch (g) {
    case GruppoAuto::Pos:
        return AzBtn::BtnPosAuto;
    case GruppoAuto::Incl:
        return AzBtn::BtnInclAuto;
    case GruppoAuto::Pis:
        return AzBtn::BtnPisAuto;
    case GruppoAuto::Alt:
        return AzBtn::BtnAltAuto;
    }
    // Reached only by a value outside the enumeration, which is treated as Pos.
    return AzBtn::BtnPosAuto;
}

// Polls one board and turns its reply into states. A silent board either has its states aged or
// cleared and the function returns; otherwise switches, bubble, sensors and buttons are read in
// turn from the same text.
void ElaboraRicezione(StatoSchede& s, int quale, TrasportoSchede& t)
{
    BoxScheda& b = scheda(s, quale);
    if (b.Indirizzo.empty())
        return;
    const bool seriale = s.Cfg.ModSerial;
    const bool bolla = s.SchedaBolla(b);
    std::string r = t.Ricevi(b, seriale);
    // Whether the board answered is judged on its own reply: the bubble's
    // lines added below must not make a silent board look alive.
    const bool risposta = !r.empty();
    // A serial bubble has to be asked separately, while a LAN board carries it in its own reply.
    // The leading CRLF keeps the first angle line from merging with the reply's last line.
    if (seriale && bolla) {
        const TPiantaPaliDev& d = s.Dev;
        r += "\r\n" + t.RiceviInclinazioni(b.Indirizzo, d.ChrBollaDX, d.ChrBollaDY, d.AsxBollaDX, d.AsxBollaDY);
        if (s.Cfg.ModDueInclin)
            r += "\r\n" + t.RiceviInclinazioni(b.Indirizzo, d.ChrBollaTracDX, d.ChrBollaTracDY, d.AsxBollaTracDX,
                                                d.AsxBollaTracDY);
    }

    if (!risposta) {
        if (seriale && b.Tentativi < s.Dev.TentRicSerial) {
            ++b.Tentativi;
            // The states stay, but an edge is not seen twice: a new press
            // becomes held, a switch's change becomes its steady state.
            for (std::int32_t& p : b.Pulsante)
                if (p == 1)
                    p = -1;
            for (int g = 0; g < 4; ++g)
                if (s.Mappa.SuScheda(PulsanteAuto(static_cast<GruppoAuto>(g)), b) > 0) {
                    // 1 becomes 2 and -1 becomes -2; values already steady, and 0, stay as they
                    // are.
                    int& st = s.Interruttore[static_cast<std::size_t>(g)];
                    if (st == 1 || st == -1)
                        st *= 2;
                }
            return;
        }
        // The board is silent: its switches, bubble, sensors and buttons
        // read nothing. Every button counts as released (a jog held when
        // the line went quiet must not keep its valve open).
        b.Tentativi = 0;
        for (int g = 0; g < 4; ++g)
            if (s.Mappa.SuScheda(PulsanteAuto(static_cast<GruppoAuto>(g)), b) > 0)
                s.Interruttore[static_cast<std::size_t>(g)] = 0;
        // Only the board carrying the bubble may clear the angles, or the other board's silence
        // would wipe good readings.
        if (bolla) {
            s.InclinazioneToolDX.clear();
            s.InclinazioneToolDY.clear();
            s.InclinazioneTracDX.clear();
            s.InclinazioneTracDY.clear();
        }
        std::fill(b.Sensore.begin(), b.Sensore.end(), 0);
        std::fill(b.Pulsante.begin(), b.Pulsante.end(), 0);
        s.CollegamentoPerso = true;
        return;
    }

    const RispostaSchedaPali righe = seriale ? LeggiRispostaSeriale(r) : RispostaSchedaPali{};
    // On LAN, button n is the element "btn" plus n, and it is pressed when its text begins with
    // "dn" after blanks. An absent element is not pressed.
    auto btn = [&r](int n) { return ElementoScheda(r, "btn" + std::to_string(n)); };
    auto dn = [](const std::optional<std::string>& v) { return v && senzaSpazi(*v).starts_with("dn"); };

    // AUTO/MAN switches (LAN boards, where the auto input is no button).
    for (int g = 0; g < 4; ++g) {
        // Zero or less means the group's input is not on this board; its state is left alone
        // because the other board may own it.
        const int n = s.Mappa.SuScheda(PulsanteAuto(static_cast<GruppoAuto>(g)), b);
        if (n <= 0)
            continue;
        int v = 0;
        // If the reply has a "btn" element for this input, it is a button and the switch value
        // stays 0. Otherwise only inputs 5 and 6 have a switch element, and input 5 falls back to
        // "automan" when "automan12" is missing.
        if (!seriale && !btn(n)) {
            std::optional<std::string> val;
            if (n == 5) {
                val = ElementoScheda(r, "automan12");
                if (!val)
                    val = ElementoScheda(r, "automan");
            } else if (n == 6)
                val = ElementoScheda(r, "automan34");
            if (val)
                v = ValoreInterruttore(*val);
        }
        // A size of 1 marks a change and 2 a steady state. Starting at 0, readings of 1, 1, -1, -1
        // give 1, 2, -1, -2. The test compares only whether each side is automatic, so manual read
        // straight after 0 gives -2 at once.
        int& st = s.Interruttore[static_cast<std::size_t>(g)];
        st = ((v > 0) != (st > 0)) ? v : 2 * v;
    }

    if (bolla) {
        const TPiantaPaliDev& d = s.Dev;
        // A missing reading gives empty text, so an old angle does not linger as if it were fresh.
        auto valore = [&](const std::string& chiaveSeriale, std::int32_t pot) -> std::string {
            if (seriale) {
                auto it = righe.Valori.find(chiaveSeriale);
                return it != righe.Valori.end() ? it->second : std::string();
            }
            return ElementoScheda(r, "pot" + std::to_string(pot)).value_or("");
        };
        s.InclinazioneToolDX = valore(s.Cfg.ModSerial ? "VG50X" + d.ChrBollaDX : "", d.NumBollaDX);
        s.InclinazioneToolDY = valore(s.Cfg.ModSerial ? "VG50Y" + d.ChrBollaDY : "", d.NumBollaDY);
        if (s.Cfg.ModDueInclin) {
            s.InclinazioneTracDX = valore("VG50X" + d.ChrBollaTracDX, d.NumBollaTracDX);
            s.InclinazioneTracDY = valore("VG50Y" + d.ChrBollaTracDY, d.NumBollaTracDY);
        }
    }

    // Sensors are numbered from 1 and stored at that same index; one missing from the reply reads
    // as 0.
    for (int n = 1; n <= b.Sensori(); ++n) {
        bool on = false;
        if (seriale) {
            auto it = righe.Sens.find(n);
            on = it != righe.Sens.end() && it->second;
        } else
            on = dn(btn(n));
        b.Sensore[static_cast<std::size_t>(n)] = on ? 1 : 0;
    }

    // Buttons are not read during the test phase. Instead an armed test has its type cleared after
    // more than 1000 ms.
    if (!s.FaseTest) {
        for (int n = 1; n <= b.Pulsanti(); ++n) {
            std::int32_t& st = b.Pulsante[static_cast<std::size_t>(n)];
            bool presente = false;
            bool premuto = false;
            if (seriale) {
                auto it = righe.In.find(n);
                presente = it != righe.In.end();
                premuto = presente && it->second;
            } else {
                const auto v = btn(n);
                presente = v.has_value();
                premuto = dn(v);
            }
            // 1 is a new press, -1 a held one and 0 released, so down, down, up gives 1, -1, 0. A
            // serial reply that omits a pressed button keeps it held, while on LAN a missing
            // button counts as released.
            if (presente)
                st = premuto ? (st != 0 ? -1 : 1) : 0;
            else
                st = (seriale && st != 0) ? -1 : 0;
        }
    } else if (s.TestArmato && platform::ticksBetween(s.TestTimer, s.Millisecondi) > 1000) {
        s.TipoTest.clear();
        s.TestArmato = false;
        s.TestTimer = 0;
    }
}

// Turns each channel's demand into a command text and the matching rest value. Both valve types
// index the limit tables, so each must lie between 1 and kCanali - 1; otherwise the previous
// commands stay.
void ValoreToComando(StatoSchede& s, int quale)
{
    BoxScheda& b = scheda(s, quale);
    const int T = s.Tipo;
    const int A = s.TipoAlt;
    if (b.Indirizzo.empty() || T <= 0 || A <= 0 || T >= TPiantaPaliDev::kCanali || A >= TPiantaPaliDev::kCanali)
        return;
    const TPiantaPaliDev& d = s.Dev;
    for (int i = 1; i <= b.Canali(); ++i) {
        CanaleScheda& c = b.CnlScheda[static_cast<std::size_t>(i)];
        // Decides whether the channel gets a command at all. A zero demand normally leaves it
        // empty, but a two-way valve below is always accepted because its rest value must be sent
        // too.
        bool accettato = std::fabs(c.Valore) > 1e-7;
        double basso = 0.0;
        // These limits stand when no position or inclination action is mapped to the channel.
        double alto = d.LimitePropLim[static_cast<std::size_t>(T)];
        double neutro = 0.0;
        const double scala = d.LimitePropScl[static_cast<std::size_t>(T)];
        bool firmato = false;

        // Finds the action mapped to channel i, sets the limits for it and returns true. Index 1
        // of the limits is used only for up and down actions, and only when the double setting is
        // on.
        auto gruppo = [&](const AzCnl (&azioni)[7], bool doppio, bool inclinazione) {
            for (AzCnl a : azioni) {
                if (s.Mappa.SuScheda(a, b) != i)
                    continue;
                // The two Double actions follow the second valve type; the others follow the
                // first.
                const int t = a == AzCnl::CnlPosDouble || a == AzCnl::CnlInclDouble ? A : T;
                const bool y = a == AzCnl::CnlPosUp || a == AzCnl::CnlPosDn || a == AzCnl::CnlPosUpDn ||
                               a == AzCnl::CnlInclUp || a == AzCnl::CnlInclDn || a == AzCnl::CnlInclUpDn;
                const std::size_t sub = doppio && y ? 1 : 0;
                const std::size_t ti = static_cast<std::size_t>(t);
                const auto& mn = inclinazione ? d.LimitePropMinIncl : d.LimitePropMinPos;
                const auto& mx = inclinazione ? d.LimitePropMaxIncl : d.LimitePropMaxPos;
                basso = mn[ti][sub];
                alto = mx[ti][sub];
                if (a == AzCnl::CnlPosSxDx || a == AzCnl::CnlPosUpDn || a == AzCnl::CnlInclSxDx ||
                    a == AzCnl::CnlInclUpDn) {
                    const auto& p1mn = inclinazione ? d.LimiteProp1MinIncl : d.LimiteProp1MinPos;
                    const auto& p1mx = inclinazione ? d.LimiteProp1MaxIncl : d.LimiteProp1MaxPos;
                    const auto& p2mn = inclinazione ? d.LimiteProp2MinIncl : d.LimiteProp2MinPos;
                    const auto& p2mx = inclinazione ? d.LimiteProp2MaxIncl : d.LimiteProp2MaxPos;
                    accettato = true;
                    firmato = true;
                    // A two-way valve has one band per direction, each starting near the rest and
                    // moving away from it. With band 1 from 10 to 45 and band 2 from 55 to 90,
                    // negative demands run from 45 down to 10, positive ones from 55 up to 90, and
                    // the rest is 50.
                    const bool negativo = c.Valore < 0;
                    basso = negativo ? p1mx[ti][sub] : p2mn[ti][sub];
                    alto = negativo ? p1mn[ti][sub] : p2mx[ti][sub];
                    neutro = std::floor((p1mx[ti][sub] + p2mn[ti][sub]) / 2.0 + 0.5);
                }
                return true;
            }
            return false;
        };
        // Position is tried first, so a channel mapped to both kinds of action takes the position
        // limits.
        if (!gruppo(kPos, s.Cfg.ModDoublePos, false))
            gruppo(kIncl, s.Cfg.ModDoubleIncl, true);

        // Only the size of the demand is used from here; its sign has already chosen the band.
        double v = std::min(std::max(std::fabs(c.Valore), c.VlrMin), c.VlrMax);
        double campo = c.VlrMax - c.VlrMin;
        // Equal limits would otherwise divide by zero.
        if (!(campo > 1e-7))
            campo = 1e-7;
        // Turns a partial demand into timed pulses, full on and then minimum, within a window of
        // Attesa ms. With a 1000 ms window, a 0 to 100 range and a demand of 30, the first 300 ms
        // give 100 and the rest give 0. The on-time is fixed when the window opens, so a new
        // demand waits for the next one.
        if (s.Cfg.ModImpAttesa) {
            // A negative wait must be raised to 0 before the cast, or it would become a huge
            // unsigned one.
            const std::uint32_t attesa = static_cast<std::uint32_t>(std::max(d.Attesa, 0));
            if (!c.ImpulsoArmato || platform::ticksBetween(c.CnlMillisec, s.Millisecondi) > attesa) {
                c.CnlMillisec = s.Millisecondi;
                c.ImpulsoArmato = true;
                c.CnlTimer = static_cast<std::int32_t>(std::ceil(std::max(0.0, (v - c.VlrMin) / campo * attesa)));
            }
            v = platform::ticksBetween(c.CnlMillisec, s.Millisecondi) < static_cast<std::uint32_t>(c.CnlTimer)
                    ? c.VlrMax
                    : c.VlrMin;
        }
        double x;
        if (firmato && std::fabs(c.Valore) <= 1e-7)
            x = neutro; // no demand: the valve's rest, never the start of a band
        else
            x = std::nearbyint((v - c.VlrMin) / campo * (alto - basso) + (v < 1e-7 ? neutro : basso));
        // Written as a negation so that NaN also becomes 0.
        if (!(x > 0))
            x = 0;
        x = std::min(x, 1e9);
        // The rest value gets the same scale as the command, so ElaboraComando can compare them
        // directly. A channel not accepted has an empty command, which reads as 0 and equals its
        // rest of 0.
        if (accettato) {
            c.Comando = std::to_string(static_cast<std::int64_t>(x * scala));
            c.CnlNullo = static_cast<std::int32_t>(neutro * scala);
        } else {
            c.Comando.clear();
            c.CnlNullo = 0;
        }
    }
}

// Position 3 gives "EF", and J and K are skipped. A position outside 1 to 8 still returns two
// characters, so callers can index both without a check.
std::string PosizioneToLettere(int i)
{
    static constexpr const char* kCoppie[] = {"AB", "CD", "EF", "GH", "IL", "MN", "OP", "QR"};
    if (i < 1 || i > 8)
        return "??";
    return kCoppie[i - 1];
}

// Sends the commands prepared by ValoreToComando in the form the configured board understands.
// Each branch returns after its own form; a LAN board with no special configuration falls through
// to the last one.
void ElaboraComando(StatoSchede& s, int quale, TrasportoSchede& t, const ContestoComando& cc)
{
    BoxScheda& b = scheda(s, quale);
    if (b.Indirizzo.empty())
        return;
    const int T = s.Tipo;
    const int A = s.TipoAlt;
    const int n = b.Canali();
    const std::string ms = std::to_string(cc.Ms);
    // Canale records what the valve is taken to be doing: the command if it was delivered, the
    // rest value if not.
    auto aggiorna = [&b](CanaleScheda& c, bool consegnato) {
        c.Canale = consegnato ? valoreComando(c) : c.CnlNullo;
        b.UltimoComandoConsegnato = consegnato;
    };
    // Worked out before sending, so it says what was asked for, not what arrived.
    b.UltimoComandoNeutro = true;
    for (int i = 1; i <= n; ++i) {
        const CanaleScheda& c = b.CnlScheda[static_cast<std::size_t>(i)];
        if (valoreComando(c) != c.CnlNullo)
            b.UltimoComandoNeutro = false;
    }

    if (s.Cfg.ModSerial) {
        if (s.Cfg.Ha(ConfigPali::Wendamo560336) || s.Cfg.Ha(ConfigPali::Wendamo544336)) {
            for (int i = 1; i <= n; ++i) {
                CanaleScheda& c = b.CnlScheda[static_cast<std::size_t>(i)];
                aggiorna(c, t.Invia(b, true, "out" + std::to_string(i) + "=" + c.Comando));
            }
            return;
        }
        // All channels share one line, each with two numbers and two letters. For type 6 the value
        // comes first, so 120 and 0 give "all=120A1000B0C0D"; for other types it comes second,
        // giving "all=1023A120B0C0D".
        std::string cmd = "all=";
        for (int i = 1; i <= n; ++i) {
            const std::int32_t v = valoreComando(b.CnlScheda[static_cast<std::size_t>(i)]);
            const std::string L = PosizioneToLettere(i);
            std::string s1, s2;
            if (T == 6) {
                s1 = std::to_string(v);
                s2 = v != 0 ? "1000" : "0";
            } else {
                s1 = v != 0 ? "1023" : "0";
                s2 = std::to_string(v);
            }
            cmd += s1 + L[0] + s2 + L[1];
        }
        const bool ok = t.Invia(b, true, cmd);
        for (int i = 1; i <= n; ++i)
            aggiorna(b.CnlScheda[static_cast<std::size_t>(i)], ok);
        return;
    }

    if (s.Cfg.Ha(ConfigPali::Drevanto1)) {
        for (int i = 1; i <= n; ++i) {
            CanaleScheda& c = b.CnlScheda[static_cast<std::size_t>(i)];
            // Channel and value are packed into one character: 0 to 9 as digits, then letters from
            // A. Channel 2 with value 3 gives 11, sent as "B". Values must stay below 8, since 8
            // on channel 1 would equal 0 on channel 2.
            const int k = valoreComando(c) + 8 * (i - 1);
            const char ch = static_cast<char>(48 + k + (k > 9 ? 7 : 0));
            aggiorna(c, t.Invia(b, false, std::string("leds.cgi?led=") + ch + "&" + ms));
        }
        const int a = cc.Vicinanza && cc.Velocita < 0.5 ? 0 : 1;
        // The automan request is an extra; the delivered flag must go on describing the channel
        // commands.
        const bool consegnato = b.UltimoComandoConsegnato;
        (void)t.Invia(b, false, "index.htm?automan=" + std::to_string(a) + "&" + ms);
        b.UltimoComandoConsegnato = consegnato;
        return;
    }

    if (s.Cfg.Ha(ConfigPali::Trunmel)) {
        // Only channels from 5 up are sent here. Channel 5 at 80 gives PWM1=080 and led=21; at 0
        // the led number becomes 121.
        for (int i = 5; i <= n; ++i) {
            CanaleScheda& c = b.CnlScheda[static_cast<std::size_t>(i)];
            const std::int32_t v = valoreComando(c);
            const std::string cmd = "leds.cgi?PWM1=" + PadL(c.Comando, 3, U'0') +
                                    "&led=" + std::to_string(16 + i + (v == 0 ? 100 : 0)) + "&" + ms;
            aggiorna(c, t.Invia(b, false, cmd));
        }
        return;
    }

    const bool vestrun = s.Cfg.ModVestrun();
    const int w = vestrun ? 4 : 3;
    // An idle channel sends 1 in both its fields while the automatic is on and 0 otherwise, padded
    // to the field width.
    const std::string s0 = cc.AutomaticoAcceso ? "1" : "0";
    std::string cmd = "leds.cgi?all=";
    for (int i = 1; i <= std::min(n, 4); ++i) {
        const CanaleScheda& c = b.CnlScheda[static_cast<std::size_t>(i)];
        const std::int32_t v = valoreComando(c);
        const bool doppio =
            s.Mappa.SuScheda(AzCnl::CnlPosDouble, b) == i || s.Mappa.SuScheda(AzCnl::CnlInclDouble, b) == i;
        // Matches ValoreToComando, where the Double actions also follow the second type.
        const int tipo = doppio ? A : T;
        const bool p = tipo == (vestrun ? 6 : 3);
        std::string s1, s2;
        // The type decides which field carries the value. On a board that is not Vestrun, 45 on
        // channel 1 goes as "045A100B" for type 3 and as "600A045B" for other types.
        if (p) {
            s1 = PadL(v == 0 ? s0 : c.Comando, w, U'0');
            s2 = PadL(v == 0 ? s0 : "100", 3, U'0');
        } else {
            s1 = PadL(v == 0 ? s0 : (vestrun ? "1023" : "600"), w, U'0');
            s2 = PadL(v == 0 ? s0 : c.Comando, 3, U'0');
        }
        const std::string L = PosizioneToLettere(i);
        cmd += s1 + L[0] + s2 + L[1];
    }
    // Channels above 4 are only on or off here: the number is listed when the value is above 0,
    // and the value itself is not sent.
    for (int i = 5; i <= n; ++i)
        if (valoreComando(b.CnlScheda[static_cast<std::size_t>(i)]) > 0)
            cmd += "&led=" + std::to_string(i);
    cmd += "&" + ms;
    const bool ok = t.Invia(b, false, cmd);
    // One request carries every channel, so they all share its result.
    for (int i = 1; i <= n; ++i)
        aggiorna(b.CnlScheda[static_cast<std::size_t>(i)], ok);
}

// Clears the demands only; the command texts keep their old values until ValoreToComando runs
// again.
void AzzeraDomande(StatoSchede& s)
{
    for (BoxScheda* b : {&s.Mappa.Box1, &s.Mappa.Box2})
        for (CanaleScheda& c : b->CnlScheda)
            c.Valore = 0.0;
}

// A button still down at the next reading will count as a new press, because its state starts
// again from 0.
void RilasciaPulsanti(StatoSchede& s)
{
    for (BoxScheda* b : {&s.Mappa.Box1, &s.Mappa.Box2})
        std::fill(b->Pulsante.begin(), b->Pulsante.end(), 0);
}

} // namespace velkor
