// The two guided procedures that measure how the base line of a
// dual-antenna receiver is mounted on the machine: the heading offset
// GPSAlignAdjAzim (drive straight for 100 m) and the pitch offset
// GPSAlignAdjSlope (stand 30 s facing one way, turn round on the same spot,
// stand 30 s more).
//
// Threads: the calibration frame's buttons (window thread) only post their
// codes (Pulsante); the computation thread runs them and advances the
// procedure in Passo, once per cycle. So the procedure is never freed under
// the thread that advances it.
//
// The pitch procedure never writes a provisional offset: the samples are
// taken back to uncorrected readings instead of zeroing the stored offset,
// so closing the program or saving the tool list during the procedure keeps
// the old calibration.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/antenne.h"
#include "core/gnss_state.h"
#include "platform/clock.h"

namespace velkor {

class Traduzioni;

// The calibration texts with their English defaults.
struct TestoAllineamento {
    std::string_view Codice;
    std::string_view Inglese;
};
extern const TestoAllineamento kTestiAllineamento[8];
// Registers them in the translation table (Trad_AddVoice).
void AllineamentoRegistraTesti();
// The same into `t` (the program's registration of every unit's texts).
void Trad_LoadAllineamento(Traduzioni& t);

struct AllineamentoHooks {
    // The tool window's calibration frame (text, OK code, cancel code; an
    // empty code hides its button). Empty while that window is closed.
    std::function<void(const std::string& testo, const std::string& codiceOk, const std::string& codiceCancel)>
        FinestraCalibrazione;
    // A translated text; when empty the English default.
    std::function<std::string(std::string_view codice)> Traduci;
    std::function<void(int codice)> Suona; // sound 301 at the end
    // The offsets of the current tool configuration (gon).
    std::function<double()> LeggiAzim;
    std::function<void(double)> ScriviAzim;
    std::function<double()> LeggiSlope;
    std::function<void(double)> ScriviSlope;
};

// What one step reads of the GNSS state (values already corrected by the
// offsets in force).
struct IngressoAllineamento {
    THeadingRicevitore AlignNov;
    THeadingRicevitore HeadingU;
    double EstGPSCentro = 0.0;
    double NordGPSCentro = 0.0;
    double Speed = 0.0; // km/h
};

// The step's readings from the cycle's GNSS snapshot.
IngressoAllineamento IngressoAllineamentoDa(const GnssSnapshot& g);

class AllineamentoAntenne {
public:
    explicit AllineamentoAntenne(AllineamentoHooks hooks);

    // Window thread: a button of the calibration frame ("HEADING_INIZIA",
    // "PITCH_FINE" ...). Runs in the next Passo.
    void Pulsante(std::string_view codice);

    // Computation thread, once per cycle: the posted buttons, then one step
    // of the running procedure (state 3 heading, 10 to 13 pitch).
    void Passo(const IngressoAllineamento& in, platform::Tick adesso);

    // The procedure's state; nullopt when none runs (AlAdj freed).
    std::optional<CAlignAdj> Stato() const;

    // The routines (computation thread, inside Passo; public for the
    // command codes that start a procedure).
    void AlignAdjHeadInit(bool Title, const IngressoAllineamento& in, platform::Tick adesso);
    void AlignAdjHeadFinish(bool Force, const IngressoAllineamento& in);
    void AlignAdjHeadCancel();
    void AlignAdjSlopeInit(bool Title, const IngressoAllineamento& in, platform::Tick adesso);
    void AlignAdjSlopeMeta(const IngressoAllineamento& in);
    void AlignAdjSlopeContinue();
    void AlignAdjSlopeFinish(bool Force);
    void AlignAdjSlopeCancel();

    static double AlignDirRMS(const IngressoAllineamento& in);
    static double AlignSlopeRMS(const IngressoAllineamento& in);

private:
    void esegui(std::string_view codice, const IngressoAllineamento& in, platform::Tick adesso);
    void mostra(const std::string& testo, const std::string& ok, const std::string& cancel);
    std::string testo(std::string_view codice) const;
    double slopeUsato() const; // the stored offset the readings carry

    AllineamentoHooks hooks_;
    std::optional<CAlignAdj> AlAdj; // computation thread only
    mutable std::mutex m_;         // guards the posted codes and the copy for Stato
    std::vector<std::string> posta_;
    std::optional<CAlignAdj> copia_;
};

} // namespace velkor
