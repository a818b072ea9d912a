// The crawler steering board's rules, without a line: the buttons read
// from the board's reply, the automatic state, the mapping of each
// channel's demand onto a proportional value or a valve time, and the one
// command line for all channels. The worker (a later step) runs them in
// this order every cycle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dev_seriali.h"

namespace velkor {

struct RDspCaterpillarCanale {
    std::int32_t Numero = 0;
    std::int32_t Canale = 0;   // what the channel holds after the cycle
    std::int32_t CnlNullo = 0; // idle value: the mapping minimum with a demand, 0 without
    std::int32_t Comando = 0;  // mapped value of the demand
    std::int32_t CmdFisso = 0; // companion value of an active channel
    double Valore = 0.0;       // demand, m (never negative)
    double VlrMin = 0.0;
    double VlrMax = 0.0;
    bool OK = false; // the channel asks for action
};

struct RDspCaterpillarPulsante {
    std::int32_t Numero = 0;
    // 0 released, 1 pressed and first seen in this cycle, -1 held.
    std::int32_t Premuto = 0;
};

struct StatoCaterpillar {
    RDspCaterpillarCanale CnlSx{1};
    RDspCaterpillarCanale CnlDx{2};
    RDspCaterpillarPulsante BtnSx{1};
    RDspCaterpillarPulsante BtnDx{2};
    RDspCaterpillarPulsante BtnAuto{3};
};

// The automatic state at a pass: 0 becomes -1 when the job enters its
// working phase, -1 or +1 become 0 when it leaves it.
std::int32_t AutomaticoFase(std::int32_t automatico, bool lavorazione);

// The buttons from the board's reply: button n is pressed when its own line
// ("In<n>=", the whole number, at a line start) holds "ON", or when it is
// the simulated one (`btnTest`). A button without its line is not pressed.
void ElaboraPulsanti(StatoCaterpillar& s, std::string_view risposta, std::int32_t btnTest);

// The demand of each channel: the automatic button's first cycle negates
// `automatico`; with +1 the cross-track distance (m, positive right of the
// pass) steers; a single held manual button steers fully (left +, right -);
// InvertiPos swaps the sides.
void GestioneAutomatico(StatoCaterpillar& s, const TDspCaterpillarDev& dev, std::int32_t& automatico,
                        double distanza);

// Each channel's demand mapped onto its command (dead band, saturation,
// rounded up) and its companion value.
void ValoreToComando(StatoCaterpillar& s, const TDspCaterpillarDev& dev);

// The command line for all channels ("<Cmd>all=<p>A<t>B<p>C<t>D0E0F0G0H"),
// and whether a channel asks for action; each channel's Canale is set as
// if the line is sent when it is.
struct RigaCaterpillar {
    std::string Testo;
    bool Attiva = false;
};
RigaCaterpillar ElaboraComando(StatoCaterpillar& s, const TDspCaterpillarDev& dev);

// The line that puts both channels at rest.
std::string RigaRiposoCaterpillar(std::string_view cmd);

} // namespace velkor
