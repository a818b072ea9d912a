// Free passes (working mode 4) and the border drive it shares with the
// AB-inside-a-contour mode (mode 3).
//
// The border drive (FamigliaContorno) exists once, with the differences of
// the two modes as a VarianteContorno: the question bars and their codes,
// how the end of the drive orders the rings, the save and the view, the
// pass number of the guidance line inside a finished ring, the off-line
// sound limit, and the two hand-offs into the mode (after the start, after
// the rings are built).
//
// The free mode (ModoFreeCont): every ended pass becomes the reference of
// the next; the passes one width to its left and right are built aside and
// swapped into the job. With a field contour the passes are bounded by the
// contour and leaving the inner ring ends a pass; without one the job starts
// at once from the first driven pass. Its hooks go through the hook engine
// with the mode's own distance and direction (the pass's point list).
//
// Nothing here sleeps or writes files: saves go to the job saver through
// ContestoAB::Salva, the end-of-job wait is a deadline the step keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "guidance/aggancio.h"
#include "guidance/contorno_campo.h"
#include "guidance/modo_ab.h"
#include "guidance/passate_lavorate.h"
#include "guidance/sezioni_contorno.h"
#include "guidance/thread_calcoli.h"

namespace velkor {

class Traduzioni;
struct TGeneralStatus;
class SezioniPubblicate;

// The border texts ("VKMod_ABCont" unit).
void Trad_LoadVKMod_ABCont(Traduzioni& t);

// Where the two border-drive units differ.
struct VarianteContorno {
    std::int32_t Modalita = 4;
    std::string_view DomandaInizio = "FREECONT_BORDERSTART";
    std::string_view DomandaChiudi = "FREECONT_BORDERCLOSE[UP]";
    std::int32_t CodiceInizio = 41;
    std::int32_t CodiceChiudi = 42;
    std::int32_t CodiceNuovo = 43;
    // End of the drive: the drawing side clears the bar, the rings come
    // before the sections go off, then tractor zoom and the straightened
    // view; otherwise the bar is cleared at once, the job saved before the
    // rings and the view left as it is.
    bool ChiusuraLibera = true;
    // No off-line sound at this distance or beyond during the drive.
    double LimiteSuonoFuoriLinea = 1000.0;
    // The number of the guidance line inside a finished ring.
    std::function<std::int32_t(const std::vector<TFile>& LFile)> NumeroLineaAnello;
    // The end of the start (mode 4 clears the bar; mode 3 shows its A/B
    // bar) and the hand-off once the rings are built (mode 4 builds the
    // free passes; mode 3 starts the A/B selection). Empty: nothing.
    std::function<void()> FineInitFase0;
    std::function<void(std::int64_t IndexPrimoPtCont, bool ContOrario)> DopoAnelli;
};

// The mode-3 variant (its hand-offs are set by the AB-in-contour mode).
VarianteContorno VarianteDrittoCont();

// What the border drive and the free mode work with besides ContestoAB.
struct ContestoContorno {
    ContestoAB Base;
    TGeneralStatus* StatoGen = nullptr; // pass counter, beep tick; null: none
    // The drawn contour file of a job made map objects (drawings); called
    // under the job's exclusive hold. Empty: none.
    std::function<void(TWork&, const std::string&)> CaricaContornoDXF;
};

// The border drive of one mode.
class FamigliaContorno {
public:
    FamigliaContorno(ContestoContorno c, VarianteContorno v);

    void BtInizioCont();
    void BtChiudiCont();
    void InitFase0(bool LavoroRipreso);
    // One step of the start-zone watch.
    void ControllaContorni(const GnssSnapshot& g, platform::Tick adesso);
    void AddNewCont();
    void CreaContMultiplo();
    void ChiudiCont(bool LavoroRipreso);
    // False when the track was too short.
    bool CreaCont();
    // The signed light-bar distance to the guidance line into DistBarLed;
    // false without a line.
    bool GestDistSoloContorni(const GnssSnapshot& g, platform::Tick adesso);
    // The perimeter, area and distance of the drive while hooked, then the
    // start-zone watch.
    void PassoBordo(const GnssSnapshot& g, platform::Tick adesso);

    // The hook engine of the mode and its cycle input.
    void ImpostaMotore(MotoreAggancio* m, std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)> ciclo);
    MotoreAggancio* Motore() const { return motore_; }
    CicloAggancio Ciclo(const GnssSnapshot& g, platform::Tick adesso) const;
    // The end-of-job wait: set now for `attesa` ms; Scaduta takes it once
    // the time has come.
    void AttendiFineLavoro(platform::Tick attesa);
    bool FineLavoroScaduta(platform::Tick adesso);

    VarianteContorno& Variante() { return v_; }
    ModoAB& Base() { return base_; }
    const ContestoContorno& Contesto() const { return c_; }
    SezioniPubblicate& SezioniLive() const;
    void Flash10(std::string_view testo) const;

private:
    ContestoContorno c_;
    VarianteContorno v_;
    ModoAB base_; // the shared helpers (sounds, texts, forced points, saves)
    MotoreAggancio* motore_ = nullptr;
    std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)> ciclo_;
    std::mutex attesaM_;
    std::optional<platform::Tick> fineLavoro_;
};

// The engine's cycle input of a contour mode from the program's per-tick
// one (the cycle's tick and snapshot put in).
std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)>
CicloContorno(std::function<CicloAggancio(platform::Tick)> ciclo);

class ModoFreeCont final : public PassoModalita {
public:
    explicit ModoFreeCont(ContestoContorno c);

    // PassoModalita
    void Passo(const CicloCalcoli& ciclo) override;
    int FaseLavorazione() const override { return 1; }
    void VerificaSezioni() override;
    void AggancioManuale() override;
    void TerminaFila() override;

    void VKModFreeContInitPrepara(bool LavoroRipreso);
    void VKModFreeNoContInitPrepara();
    std::int32_t VKModFreeContTrovaNuovoNomeFila();
    void VKModFreeContCreaFile(std::int64_t IndexPrimoPtCont, int ForceSide);
    void VKModFreeContInitFase0(bool LavoroRipreso) { bordo_.InitFase0(LavoroRipreso); }
    void VKModFreeContChiudiCont(bool LavoroRipreso) { bordo_.ChiudiCont(LavoroRipreso); }
    void VKModFreeContAddNewCont() { bordo_.AddNewCont(); }
    void VKModFreeContTerminaFila();
    void VKModFreeContTerminaLavoro();
    void VKModFreeContAggancioManuale();
    // False when the machine has left the field (the pass was ended).
    bool VKModFreeContGestioneAggancio(const GnssSnapshot& g, platform::Tick adesso);
    bool VKModFreeContGestDist_NoContorni(const GnssSnapshot& g, platform::Tick adesso);
    // The offset key of mode 4: guidance off or on again.
    void VKModFreeContCommutaGuida();
    EsitoSezioniContorno VKModDrittoCont_IsSectionsDentroCont(const GnssSnapshot& g);

    // What the hook engine measures with on jobs of this mode.
    OperazioniModoAB OperazioniAggancio();
    // The engine for the attempt, its confirmation and the hooks.
    void ImpostaMotore(MotoreAggancio* m, std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)> ciclo);

    FamigliaContorno& Bordo() { return bordo_; }

private:
    bool guidaSpenta() const;
    double dirCorrente(const GnssSnapshot& g) const;
    double prolunga() const;
    ParametriFileFree parametriFile(const GnssSnapshot& g) const;
    void applicaFile(FileFree f);
    void eseguiAttese(platform::Tick adesso);
    void mostraBarraLed();

    ContestoContorno c_;
    FamigliaContorno bordo_;
    IndicePassate indice_;
    IndiceAnello anello_;
};

// Registers the free mode as mode 4 and lends the engine its operations.
std::shared_ptr<ModoFreeCont> RegistraModoFreeCont(RegistroModalita& registro, MotoreAggancio* motore,
                                                    ContestoContorno c,
                                                    std::function<CicloAggancio(platform::Tick)> ciclo);

} // namespace velkor
