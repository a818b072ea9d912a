// The command scripts that set a GNSS receiver up when its port opens.
//
// Each script is a pure function from what it depends on (the receiver
// model, the [GPS] options, a few program switches) to the lines to queue on
// the channel, plus the few changes it makes to the GNSS state. The reader
// thread sends the queued lines one by one with its pacing; a line
// "SLEEP_PORT#<ms>" is not sent but sets the wait before the next line.
// The texts are the receivers' own command languages (NovAtel-style ASCII
// also understood by Unicore and ComNav receivers, u-blox "$PUBX", "$PMCAG").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/canali.h"
#include "core/strumento.h"
#include "positioning/ricevitore.h"

namespace velkor {

struct IngressoScript {
    RicevitoreCorrente Ricevitore; // model text and reported model
    TOpzStrum Opzioni;             // Receiver, TipoSBAS, UseGPNTR, RadioSpeed, SendBaseCfg
    bool DisabilitaBase = false;   // [GENERAL] DisabilitaBase
    bool NtripAbilitato = false;   // the NTRIP client is enabled
    bool VKExtendedMode = false;
    int VKModalita = 0;            // 7: drawing mode
    bool AlignNovAttivo = false;   // the dual-antenna alignment is on
};

struct RisultatoScript {
    std::vector<std::string> Righe;     // to queue, in order
    std::optional<std::string> Modello; // the new Tipo_HwSw.Modello, when a script sets it
    bool AzzeraFreqLatenza = false;     // Opzioni.FreqStatusMode := -1, StatoGPS.Latenza := -1
    bool ConfRicev = false;             // AlignNov.ConfRicev := true

    void Aggiungi(std::string riga) { Righe.push_back(std::move(riga)); }
};

// False when the base is disabled while the NTRIP client is enabled: then
// the commands that set up the receiver's second port for radio corrections
// are left out.
bool ImpostaComandiComunicazioneBase(const IngressoScript& in);

void VKImpostaUnicoreRTK(const IngressoScript& in, RisultatoScript& out);
void VKImpostaNovatelOEMVRTK042D(const IngressoScript& in, RisultatoScript& out);
void VKImpostaComNavRTK(const IngressoScript& in, RisultatoScript& out);
void VKImpostaNovatelOEMVSingola2(const IngressoScript& in, RisultatoScript& out);
// TipoIniz: "RTK2" from the port opening ("RTK20" selects RTCM 3, "RTK2A"
// also forwards the base commands).
void VKImpostaNovatelOEMVRTK2(const IngressoScript& in, std::string_view TipoIniz, RisultatoScript& out);
void VKImpostaUnicoreHeading(const IngressoScript& in, RisultatoScript& out);
// The second and third receivers, on their own channels.
void VKImpostaGPSSecondari(const IngressoScript& in, RisultatoScript& out);

// The script of the main receiver, chosen by its model.
RisultatoScript ScriptCanalePrincipale(const IngressoScript& in);
// The script of channel 2 or 3.
RisultatoScript ScriptCanaleSecondario(const IngressoScript& in);

// Queues the script's lines on the channel, behind whatever is waiting.
// (The changes to the GNSS state are the caller's to apply.)
void AccodaScript(TZRCanalCom& canal, const RisultatoScript& script);

} // namespace velkor
