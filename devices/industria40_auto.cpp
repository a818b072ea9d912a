/*
 * Turns a signed distance from the row into three-digit channel commands for an output box, one
 * cycle at a time. GestioneAutomatico gathers settings, status and distance without the lock;
 * then, under m_, riceviDati refreshes the joysticks, one signed drive value is chosen and
 * inviaDati builds the command text, which is written after the lock is released. An empty status
 * goes through neutro instead. automatico_ is 0 outside the working phase, -1 when ready and 1
 * when engaged; it and btnTest_ are atomics because some methods use them without m_. Inizializza
 * empties both lists, so it must come before the declarations.
 */
#include "devices/industria40_auto.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "devices/industria40_stato.h"

namespace velkor {
namespace {

constexpr double kQuasiZero = 0.0000001;

// The value of a command text; 0 for an empty or non-numeric one.
std::int64_t valoreComando(std::string_view s)
{
    const auto v = InteroStato(s);
    return v ? *v : 0;
}

// Element 0 of both lists is a placeholder, so index 0 means "not configured" and fails here. The
// test for i >= 1 comes before the cast, which would turn a negative index into a huge one.
bool indiceValido(std::int32_t i, std::size_t n) { return i >= 1 && static_cast<std::size_t>(i) < n; }

// Step 3 and the commands' texts below.
std::string testoComando(const std::vector<RInd40AutoCanale>& canali, bool proporzionale)
{
    std::string t = "leds.cgi?all=";
    for (std::size_t i = 1; i < canali.size(); ++i) {
        const RInd40AutoCanale& c = canali[i];
        const std::string& primo = proporzionale ? c.Comando : c.CmdFisso;
        const std::string& secondo = proporzionale ? c.CmdFisso : c.Comando;
        t += Campo3(primo);
        // Each channel takes two consecutive letters: channel 1 gives 63 + 2 = 65 "A" and 64 + 2 =
        // 66 "B", channel 2 gives "C" and "D". Channel 13 uses "Y" and "Z", the last capitals.
        t += static_cast<char>(63 + 2 * static_cast<int>(i));
        t += Campo3(secondo);
        t += static_cast<char>(64 + 2 * static_cast<int>(i));
    }
    return t;
}

} // namespace

std::string Campo3(std::string_view valore)
{
    const auto v = InteroStato(valore);
    std::int64_t n = v ? *v : 0;
    // A longer value would be cut to its first three digits by the box's
    // reading (1250 read as 125): the top of the range is sent instead.
    n = std::clamp<std::int64_t>(n, 0, 999);
    std::string s = std::to_string(n);
    // The clamp leaves one to three characters and no minus sign, so the subtraction cannot wrap:
    // "7" becomes "007".
    return std::string(3 - s.size(), '0') + s;
}

TIndustria40Auto::TIndustria40Auto(Dipendenze d) : d_(std::move(d)) {}

std::uint32_t TIndustria40Auto::ora() const { return d_.OraDelGiorno ? d_.OraDelGiorno() : 0; }

// The cycle calls this with m_ held, and that mutex is not recursive, so the callback must not
// call back into a method here that locks it.
void TIndustria40Auto::click() const
{
    if (d_.Click)
        d_.Click();
}

void TIndustria40Auto::Inizializza()
{
    std::lock_guard lock(m_);
    automatico_ = 0;
    btnTest_ = 0;
    cnlSx_ = cnlDx_ = btnSx_ = btnDx_ = btnAuto_ = 0;
    timer_ = testTimer_ = 0;
    pilotato_ = false;
    invertiPos_ = false;
    canale_.assign(1, RInd40AutoCanale{});
    joystick_.assign(1, RInd40AutoJoystick{});
}

bool TIndustria40Auto::AutomaticoAttivo() const
{
    std::lock_guard lock(m_);
    return canale_.size() > 1;
}

void TIndustria40Auto::Commuta()
{
    std::int32_t a = automatico_.load();
    // Negation swaps ready (-1) and engaged (1) and leaves 0 as it is, so nothing can be engaged
    // outside the working phase. A failed exchange reloads a, so a change made by the cycle in the
    // meantime is negated, not overwritten.
    while (!automatico_.compare_exchange_weak(a, -a)) {
    }
}

void TIndustria40Auto::Test(bool destro)
{
    std::lock_guard lock(m_);
    // Only the button's index is stored; riceviDati then treats that joystick as pressed until the
    // wait runs out. With no button configured the index is 0, which means no test.
    btnTest_ = destro ? btnDx_ : btnSx_;
}

TIndustria40AutoGen::Pannello TIndustria40Auto::StatoPannello() const
{
    std::lock_guard lock(m_);
    Pannello p;
    p.CnlSx = cnlSx_;
    p.CnlDx = cnlDx_;
    p.BtnSx = btnSx_;
    p.BtnDx = btnDx_;
    p.BtnAuto = btnAuto_;
    p.InvertiPos = invertiPos_;
    // The placeholder at index 0 is copied too, so the channel and button numbers above index
    // these lists directly.
    for (const RInd40AutoCanale& c : canale_)
        p.Canale.push_back(c.Canale);
    for (const RInd40AutoJoystick& j : joystick_)
        p.Premuto.push_back(j.Premuto);
    return p;
}

void TIndustria40Auto::ImpostaCanali(std::int32_t sx, std::int32_t dx)
{
    std::lock_guard lock(m_);
    cnlSx_ = sx;
    cnlDx_ = dx;
}

void TIndustria40Auto::ImpostaBottoni(std::int32_t sx, std::int32_t dx, std::int32_t automatico)
{
    std::lock_guard lock(m_);
    btnSx_ = sx;
    btnDx_ = dx;
    btnAuto_ = automatico;
}

void TIndustria40Auto::NewCanale(std::string_view porta, std::string_view stringa)
{
    std::lock_guard lock(m_);
    // Without a previous Inizializza the list has no placeholder yet; adding it here keeps the
    // first declared channel at index 1. The order of declaration fixes both the number given to
    // ImpostaCanali and the letters in the command.
    if (canale_.empty())
        canale_.emplace_back();
    RInd40AutoCanale c;
    c.Porta = std::string(porta);
    c.Stringa = std::string(stringa);
    canale_.push_back(std::move(c));
}

void TIndustria40Auto::NewJoystick(std::string_view porta, std::string_view stringa, bool interruttore,
                                   std::string_view pressCode)
{
    std::lock_guard lock(m_);
    if (joystick_.empty())
        joystick_.emplace_back();
    RInd40AutoJoystick j;
    j.Interruttore = interruttore;
    j.Porta = std::string(porta);
    j.Stringa = std::string(stringa);
    j.PressCode = std::string(pressCode);
    joystick_.push_back(std::move(j));
}

bool TIndustria40Auto::BtnPremuto(std::int32_t btn) const
{
    std::lock_guard lock(m_);
    return indiceValido(btn, joystick_.size()) && joystick_[static_cast<std::size_t>(btn)].Premuto;
}

std::vector<RInd40AutoCanale> TIndustria40Auto::Canali() const
{
    std::lock_guard lock(m_);
    return canale_;
}

std::vector<RInd40AutoJoystick> TIndustria40Auto::Joystick() const
{
    std::lock_guard lock(m_);
    return joystick_;
}

std::int32_t TIndustria40Auto::CnlSx() const
{
    std::lock_guard lock(m_);
    return cnlSx_;
}

std::int32_t TIndustria40Auto::CnlDx() const
{
    std::lock_guard lock(m_);
    return cnlDx_;
}

bool TIndustria40Auto::riceviDati(std::string_view porta, std::string_view status, std::uint32_t ms,
                                  const TIndustria40AutoDev& dev)
{
    const double attesa = dev.SecAttesa * 1000.0;
    if (const std::int32_t test = btnTest_.load(); test > 0) {
        // A zero timer means the test has not been timed yet, so the wait counts from the first
        // cycle that sees it, not from the call to Test.
        if (testTimer_ == 0)
            testTimer_ = ms;
        // The subtraction is done in double because unsigned values would wrap. When the clock
        // restarts at midnight the difference is huge, so the test ends early instead of lasting
        // for hours.
        if (std::abs(static_cast<double>(ms) - static_cast<double>(testTimer_)) > attesa) {
            std::int32_t atteso = test;
            // The index is cleared only if it is still the one that expired; a test of the other
            // side requested in the meantime survives.
            btnTest_.compare_exchange_strong(atteso, 0);
            testTimer_ = 0;
        }
    }
    if (status.empty())
        return false;
    // Read again after the expiry check, so an expired test releases its button in this same
    // cycle.
    const std::int32_t test = btnTest_.load();
    for (std::size_t i = 1; i < joystick_.size(); ++i) {
        RInd40AutoJoystick& j = joystick_[i];
        // A missing element reads as an empty text, which would equal an empty PressCode and count
        // as pressed; such joysticks are therefore passed over.
        if (j.Porta != porta || j.PressCode.empty())
            continue;
        j.LastPrem = j.Premuto;
        j.Premuto = ValoreDaScheda(status, true, j.Stringa, "", "") == j.PressCode ||
                    static_cast<std::int32_t>(i) == test;
        // StateUp and StateDn mark the change and hold for one reading: up, down, down gives
        // StateDn on the second reading only.
        j.StateUp = !j.Premuto && j.LastPrem;
        j.StateDn = j.Premuto && !j.LastPrem;
    }
    return true;
}

void TIndustria40Auto::GestioneAutomatico(std::string_view porta)
{
    if (porta.empty())
        return;
    // These callbacks run before m_ is taken, so a slow box does not block the threads that read
    // the panel state. A callback that is not set gives a neutral default, and an empty status
    // leads to the neutral path.
    const std::uint32_t ms = ora();
    const TIndustria40AutoDev dev = d_.Settaggi ? d_.Settaggi() : TIndustria40AutoDev{};
    const std::string status = d_.Leggi ? d_.Leggi(porta, "status") : std::string{};
    const bool fase = d_.FaseLavorazione && d_.FaseLavorazione();
    const double distanza = d_.Distanza ? d_.Distanza() : 0.0;

    std::string comando;
    {
        std::unique_lock lock(m_);
        invertiPos_ = dev.InvertiPos;
        const bool letto = riceviDati(porta, status, ms, dev);
        // The working-phase gate.
        std::int32_t a = automatico_.load();
        while ((fase && a == 0) || (!fase && a != 0)) {
            // The one formula serves both directions: entering the phase turns 0 into -1 (ready,
            // not engaged), and leaving it turns 1 or -1 into 0. If another thread changes the
            // value first, the condition is tested again on the new one.
            if (automatico_.compare_exchange_weak(a, std::abs(a) - 1))
                break;
        }
        if (!letto) {
            // Link loss: nothing is held, nothing is driven.
            comando = neutro(ms);
        } else {
            // The automatic button.
            if (automatico_.load() != 0 && indiceValido(btnAuto_, joystick_.size())) {
                const RInd40AutoJoystick& j = joystick_[static_cast<std::size_t>(btnAuto_)];
                // An open switch forces ready in every cycle, while a closed one leaves the state
                // alone, so engaging still takes Commuta. A push button engages while held and
                // disengages on release; left untouched, it keeps what Commuta chose.
                if (j.Interruttore) {
                    if (j.StateDn || j.StateUp)
                        click();
                    if (!j.Premuto)
                        automatico_ = -1;
                } else {
                    if (j.StateDn)
                        click();
                    if (j.Premuto)
                        automatico_ = 1;
                    if (j.StateUp)
                        automatico_ = -1;
                }
            }
            // The command gate.
            if (std::abs(static_cast<double>(ms) - static_cast<double>(timer_)) < dev.SecAttesa * 1000.0)
                return;
            timer_ = ms;
            const double lo = dev.LimiteMinPos / 100.0;
            const double hi = dev.LimiteMaxPos / 100.0;
            double v = automatico_.load() == 1 ? distanza : 0.0;
            if (!std::isfinite(v))
                v = 0.0;
            const auto premuto = [this](std::int32_t b) {
                return indiceValido(b, joystick_.size()) && joystick_[static_cast<std::size_t>(b)].Premuto;
            };
            const bool sx = premuto(btnSx_);
            const bool dx = premuto(btnDx_);
            // A single jog button overrides the distance with the full limit, even with the
            // automatic off. Both pressed together cancel out and leave the automatic value.
            if (sx && !dx)
                v = hi;
            else if (dx && !sx)
                v = -hi;
            // The inversion comes after the jog, so it swaps the sides for jogging and automatic
            // alike.
            if (dev.InvertiPos)
                v = -v;
            if (indiceValido(cnlSx_, canale_.size())) {
                RInd40AutoCanale& c = canale_[static_cast<std::size_t>(cnlSx_)];
                // The sign picks the channel: 0.15 gives left 0.15 and right 0, -0.15 the reverse.
                c.Valore = v > 0 ? v : 0.0;
                c.VlrMin = lo;
                c.VlrMax = hi;
            }
            if (indiceValido(cnlDx_, canale_.size())) {
                RInd40AutoCanale& c = canale_[static_cast<std::size_t>(cnlDx_)];
                c.Valore = v < 0 ? -v : 0.0;
                c.VlrMin = lo;
                c.VlrMax = hi;
            }
            comando = inviaDati(ms, dev);
            // No channel needs driving, so nothing is written. pilotato_ keeps its value, and an
            // earlier drive still gets its neutral command on link loss or stop.
            if (comando.empty())
                return;
            // Set before the write and whatever its result, since a request reported as failed may
            // still have reached the box.
            pilotato_ = true;
        }
    }
    if (comando.empty() || !d_.Scrivi)
        return;
    const bool ok = d_.Scrivi(porta, comando);
    std::lock_guard lock(m_);
    for (std::size_t i = 1; i < canale_.size(); ++i) {
        RInd40AutoCanale& c = canale_[i];
        c.Canale = ok ? static_cast<std::int32_t>(std::clamp<std::int64_t>(valoreComando(c.Comando), 0, 999))
                      : c.CnlNullo;
    }
}

// Maps each channel's drive value onto the command range and returns the page text, or an empty
// one when no channel is driven. Depending on PropPos the level varies with a fixed time, or the
// time varies with a fixed level. Needs m_ held.
std::string TIndustria40Auto::inviaDati(std::uint32_t ms, const TIndustria40AutoDev& dev)
{
    const bool prop = dev.PropPos;
    const std::int32_t cmin = prop ? dev.LimitePropMinPos : dev.LimiteTimerMinPos;
    const std::int32_t cmax = prop ? dev.LimitePropMaxPos : dev.LimiteTimerMaxPos;
    const std::int32_t fisso = prop ? dev.LimiteTimerValPos : dev.LimitePropValPos;
    bool qualcuno = false;
    for (std::size_t i = 1; i < canale_.size(); ++i) {
        RInd40AutoCanale& c = canale_[i];
        const double assoluto = std::abs(c.Valore);
        const double a = std::max(c.VlrMin, std::min(assoluto, c.VlrMax));
        double ampiezza = c.VlrMax - c.VlrMin;
        // Keeps the division defined when the limits coincide or are reversed; the clamped value
        // then equals VlrMin and the result is cmin.
        if (!(ampiezza > kQuasiZero))
            ampiezza = kQuasiZero;
        double cv = (a - c.VlrMin) / ampiezza * (cmax - cmin) + cmin;
        // Written as a negation so that NaN also becomes 0. With the cap below, the cast to an
        // integer stays defined and the text stays within what InteroStato accepts.
        if (!(cv > 0))
            cv = 0;
        cv = std::min(cv, 1e9);
        if (assoluto > kQuasiZero) {
            // Rounds up, with a tiny tolerance for exact values. With limits 0.02 to 0.20 and
            // commands 300 to 800, a value of 0.11 gives 0.5 * 500 + 300 = 550 and stays 550,
            // while 550.2 becomes 551.
            c.Comando = std::to_string(static_cast<std::int64_t>(cv + 1 - kQuasiZero));
            c.CnlNullo = cmin;
        } else {
            c.Comando.clear();
            c.CnlNullo = 0;
        }
        // A value at or below VlrMin maps to cmin itself, which is not above CnlNullo, so small
        // deviations drive nothing.
        c.OK = valoreComando(c.Comando) > c.CnlNullo;
        c.CmdFisso = c.OK ? std::to_string(fisso) : std::string{};
        qualcuno = qualcuno || c.OK;
    }
    if (!qualcuno) {
        // No write follows to refresh Canale, so the panel values are set here.
        for (std::size_t i = 1; i < canale_.size(); ++i)
            canale_[i].Canale = canale_[i].CnlNullo;
        return {};
    }
    // With PropPos, 550 on the first of two channels and a fixed 50 give
    // "leds.cgi?all=550A050B000C000D&" and the milliseconds; without it the pair reads "050A550B".
    return testoComando(canale_, prop) + "&" + std::to_string(ms);
}

// Needs m_ held. The state is cleared on every call, but a text is returned only if pilotato_ was
// set, so repeated failures do not repeat the command.
std::string TIndustria40Auto::neutro(std::uint32_t ms)
{
    for (std::size_t i = 1; i < joystick_.size(); ++i) {
        RInd40AutoJoystick& j = joystick_[i];
        j.Premuto = j.LastPrem = j.StateUp = j.StateDn = false;
    }
    btnTest_ = 0;
    testTimer_ = 0;
    std::int32_t a = automatico_.load();
    // Only an engaged automatic drops to ready; 0 and -1 stay. The loop retries if Commuta changes
    // the value at the same moment.
    while (a == 1 && !automatico_.compare_exchange_weak(a, -1)) {
    }
    for (std::size_t i = 1; i < canale_.size(); ++i) {
        RInd40AutoCanale& c = canale_[i];
        c.Valore = 0.0;
        c.Comando.clear();
        c.CmdFisso.clear();
        c.OK = false;
        c.CnlNullo = 0;
        c.Canale = 0;
    }
    if (!pilotato_ || canale_.size() < 2)
        return {};
    pilotato_ = false;
    return testoComando(canale_, false) + "&" + std::to_string(ms);
}

void TIndustria40Auto::Neutro(std::string_view porta)
{
    std::string comando;
    {
        std::lock_guard lock(m_);
        comando = neutro(ora());
    }
    if (!comando.empty() && !porta.empty() && d_.Scrivi)
        (void)d_.Scrivi(porta, comando);
}

} // namespace velkor
