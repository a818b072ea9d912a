/*
 * Computes one control cycle of the steering board as plain functions over StatoCaterpillar, with
 * no input or output of their own. Button states feed the demand, the demand is mapped onto
 * commands, and the commands become text, each step reading what the one before left in the state.
 * The state must be carried from cycle to cycle, because a new press is told from a held one by
 * the button's previous value.
 */
#include "devices/caterpillar_regole.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "devices/dsp_controllo_semi.h"

namespace velkor {

namespace {

constexpr double kEpsCaterpillar = 0.0000001;

void pulsante(RDspCaterpillarPulsante& b, const std::map<std::int32_t, std::string>& righe, std::int32_t btnTest)
{
    const auto r = righe.find(b.Numero);
    const bool premuto = (r != righe.end() && r->second.find("ON") != std::string::npos) || btnTest == b.Numero;
    // A press lasting three cycles reads 1, -1, -1 and then 0 on release, so an action tied to 1
    // happens once per press.
    if (!premuto)
        b.Premuto = 0;
    else
        b.Premuto = std::abs(b.Premuto) == 1 ? -1 : 1;
}

void mappa(RDspCaterpillarCanale& c, std::int32_t min, std::int32_t max, std::int32_t fisso)
{
    const double a = std::min(std::max(std::fabs(c.Valore), c.VlrMin), c.VlrMax);
    double span = c.VlrMax - c.VlrMin;
    // Equal limits would otherwise divide by zero.
    if (!(span > kEpsCaterpillar))
        span = kEpsCaterpillar;
    const double d = (a - c.VlrMin) / span * (max - min) + min;
    // Rounds up, while the epsilon keeps whole results unchanged. With limits 0.05 and 0.25 m and
    // a range of 20 to 100, a demand of 0.15 gives 60 and 0.151 gives 60.4, hence 61.
    const std::int32_t comando = static_cast<std::int32_t>(std::trunc((d > 0 ? d : 0.0) + 1.0 - kEpsCaterpillar));
    if (std::fabs(c.Valore) > kEpsCaterpillar) {
        c.Comando = comando;
        c.CnlNullo = min;
    } else {
        c.Comando = 0;
        c.CnlNullo = 0;
    }
    // A demand inside the dead band maps exactly to the minimum, which equals CnlNullo, so the
    // channel stays inactive.
    c.OK = c.Comando > c.CnlNullo;
    c.CmdFisso = c.OK ? fisso : 0;
}

} // namespace

std::int32_t AutomaticoFase(std::int32_t automatico, bool lavorazione)
{
    // One formula serves both changes, but only for the values -1, 0 and 1.
    if (lavorazione != (automatico != 0))
        return std::abs(automatico) - 1;
    return automatico;
}

void ElaboraPulsanti(StatoCaterpillar& s, std::string_view risposta, std::int32_t btnTest)
{
    const std::map<std::int32_t, std::string> righe = RigheIngressi(risposta);
    for (RDspCaterpillarPulsante* b : {&s.BtnSx, &s.BtnDx, &s.BtnAuto})
        pulsante(*b, righe, btnTest);
}

void GestioneAutomatico(StatoCaterpillar& s, const TDspCaterpillarDev& dev, std::int32_t& automatico,
                        double distanza)
{
    if (s.BtnAuto.Premuto == 1)
        automatico = -automatico;
    const double vmin = dev.LimiteMinPos / 100.0;
    const double vmax = dev.LimiteMaxPos / 100.0;
    double v = automatico == 1 ? distanza : 0.0;
    const bool sx = std::abs(s.BtnSx.Premuto) == 1;
    const bool dx = std::abs(s.BtnDx.Premuto) == 1;
    // A manual button overrides the automatic distance. With both held neither branch applies and
    // the automatic demand, or 0, stands.
    if (sx && s.BtnDx.Premuto == 0)
        v = vmax;
    if (s.BtnSx.Premuto == 0 && dx)
        v = -vmax;
    if (dev.InvertiPos)
        v = -v;
    // At most one channel gets a demand; a NaN distance fails both comparisons and leaves both at
    // 0.
    s.CnlSx.Valore = v > 0 ? v : 0.0;
    s.CnlDx.Valore = v < 0 ? -v : 0.0;
    for (RDspCaterpillarCanale* c : {&s.CnlSx, &s.CnlDx}) {
        c->VlrMin = vmin;
        c->VlrMax = vmax;
    }
}

void ValoreToComando(StatoCaterpillar& s, const TDspCaterpillarDev& dev)
{
    const bool prop = dev.PropPos;
    const std::int32_t min = prop ? dev.LimitePropMinPos : dev.LimiteTimerMinPos;
    const std::int32_t max = prop ? dev.LimitePropMaxPos : dev.LimiteTimerMaxPos;
    const std::int32_t fisso = prop ? dev.LimiteTimerValPos : dev.LimitePropValPos;
    mappa(s.CnlSx, min, max, fisso);
    mappa(s.CnlDx, min, max, fisso);
}

RigaCaterpillar ElaboraComando(StatoCaterpillar& s, const TDspCaterpillarDev& dev)
{
    const bool prop = dev.PropPos;
    RigaCaterpillar r;
    r.Testo = dev.Cmd + "all=";
    for (int i = 1; i <= 4; ++i) {
        std::int32_t p = 0;
        std::int32_t t = 0;
        for (const RDspCaterpillarCanale* c : {&s.CnlSx, &s.CnlDx}) {
            if (c->Numero != i)
                continue;
            p = prop ? c->Comando : c->CmdFisso;
            t = prop ? c->CmdFisso : c->Comando;
            r.Attiva = r.Attiva || c->OK;
        }
        r.Testo += std::to_string(p);
        // The ASCII codes run from 65 and 66 (A, B) for channel 1 to 71 and 72 (G, H) for channel
        // 4. A left command of 61 with companion 5 in proportional mapping gives
        // "61A5B0C0D0E0F0G0H".
        r.Testo += static_cast<char>(2 * i + 63);
        r.Testo += std::to_string(t);
        r.Testo += static_cast<char>(2 * i + 64);
    }
    for (RDspCaterpillarCanale* c : {&s.CnlSx, &s.CnlDx})
        c->Canale = r.Attiva ? c->Comando : c->CnlNullo;
    return r;
}

std::string RigaRiposoCaterpillar(std::string_view cmd) { return std::string(cmd) + "all=0A0B0C0D0E0F0G0H"; }

} // namespace velkor
