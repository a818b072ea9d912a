// The program's one object per command interface: the command table, the
// modes, the job routines and the shell reach the other parts of the
// terminal only through these, made once in ServiziProgramma.
//
// Each forwarder sends a member to its owner once the owner is in the
// program; until then the interface's default runs (nothing). A part that
// comes later sets its pointer here, or overrides its members here, instead
// of making an object of its own.
//
// The published device set (ServiziDispositivi) is made in one place too:
// the builder CostruttoreDispositivi below, which each device family's
// start-up step fills.
#pragma once

#include <functional>

#include <atomic>
#include <memory>
#include <mutex>

#include "app/profili_industria40_wiring.h"
#include "core/servizi_dispositivi.h"
#include "core/servizi_sezioni.h"
#include "guidance/modo_autocad.h"
#include "guidance/modo_curv_ab.h"
#include "guidance/modo_dritto_cont.h"
#include "guidance/modo_free_cont.h"
#include "guidance/servizi_comandi.h"
#include "piledriver/escavatore.h"
#include "piledriver/modo_pianta_pali.h"

namespace velkor {

class GestioneDxfMan;
class GestioneJobMan;
class GestioneSettaggi;

// The guidance modes other than straight AB, and the trial-plot grid.
class AltriModiProgramma final : public ServiziAltriModi {
public:
    // The trial-plot grid moved to the machine (app/pandrel_wiring.h).
    std::function<void(bool)> PandrelRicalcola;
    void PandrelRicalcolaFile(bool anteprima) override
    {
        if (PandrelRicalcola)
            PandrelRicalcola(anteprima);
    }

    std::shared_ptr<ModoCurvAB> CurvAB;

    void VKModCurvABIniziaAB() override;
    void VKModCurvABCompletaAB() override;
    void VKModCurvABTerminaFila() override;
    void VKModCurvABTerminaLavoro() override;

    // Free passes (app/modo_contorno_wiring.cpp).
    std::shared_ptr<ModoFreeCont> FreeCont;
    void VKModFreeContInitFase0() override;
    void VKModFreeContChiudiCont() override;
    void VKModFreeContAddNewCont() override;
    void VKModFreeContTerminaFila() override;
    void VKModFreeContTerminaLavoro() override;
    void VKModFreeContCommutaGuida() override;

    // AB inside a contour (app/modo_dritto_cont_wiring.cpp).
    std::shared_ptr<ModoDrittoCont> DrittoCont;
    void VKModDrittoContInitFase0() override;
    void VKModDrittoContChiudiCont() override;
    void VKModDrittoContAddNewCont() override;
    void VKModDrittoCont_AskPoint(int quale) override;
    void VKModDrittoContCalcolaPt() override;
    void VKModDrittoFineSelezione() override;
    void VKModDrittoContPuntoABDaPosizione(bool puntoA) override;
    void VKModDrittoContTerminaFila() override;
    void VKModDrittoContTerminaLavoro() override;
    void VKModDrittoContApriOffset() override;
    void VKModDrittoContCreaFile(bool anteprima) override;
    // DXF lines, mode 7 (app/modo_autocad_wiring.cpp).
    std::shared_ptr<ModoAutocad> Autocad;
    void VKModAutocadIniziaAB() override;
    void VKModAutocadCompletaAB() override;
    void VKModAutocadTerminaFila() override;
    void VKModAutocadTerminaLavoro() override;
    // Pile rows, modes 6 and 8 (app/modo_pianta_pali_wiring.cpp).
    std::shared_ptr<ModoPiantaPali> PiantaPali;
    void VKModPiantaPaliIniziaAB() override;
    void VKModPiantaPaliCompletaAB() override;
    void VKModPiantaPaliPuntoTestata(int punto) override;
    void VKModPiantaPaliRicalcolaFile(bool anteprima) override;
    void VKModPiantaPaliInvertiBloccoOffset() override;
    bool VKPiantaPaliPassateAttive() const override;
    void VKModPiantaPaliTerminaFila() override;
    void VKModPiantaPaliTerminaLavoro() override;
};

// The pages drawn by the drawing thread (new job, job manager, DXF manager,
// settings, GNSS information). The GNSS information page's owner is set by
// the drawing's wiring (app/pulsanti_wiring.h), the job manager's by the
// data server's step (app/ftp_wiring.h), the DXF manager's by its own step
// (app/dxf_man_wiring.h); the other pages keep the interface's default
// until their owners come.
class PagineProgramma final : public ServiziPagine {
public:
    void ImpostaPaginaGPS(ServiziPagine* p) { gps_.store(p); }
    void ImpostaJobMan(GestioneJobMan* g) { jobMan_.store(g); }
    // The DXF manager page (app/dxf_man_wiring.h).
    void ImpostaDxfMan(GestioneDxfMan* g) { dxfMan_.store(g); }
    // The settings page's owner (app/settaggi_wiring.h).
    void ImpostaSettaggi(GestioneSettaggi* g) { settaggi_.store(g); }
    // The new-job page (app/new_job_wiring.h).
    void ImpostaNewJob(ServiziPagine* p) { newJob_.store(p); }
    void MostraNewJobVF(bool conDxf) override
    {
        if (ServiziPagine* p = newJob_.load())
            p->MostraNewJobVF(conDxf);
        else
            ServiziPagine::MostraNewJobVF(conDxf);
    }
    void ChiudiNewJobVF() override
    {
        if (ServiziPagine* p = newJob_.load())
            p->ChiudiNewJobVF();
        else
            ServiziPagine::ChiudiNewJobVF();
    }

    void MostraJobManFV() override;
    void ChiudiJobManFV() override;
    void MostraDxfManFV() override;
    void ChiudiDxfManFV() override;
    std::string DxfManSelezionato() override;
    void MostraSettaggiGenVF() override;
    void ChiudiSettaggiGenVF() override;
    void GS_ChangeLan() override;
    void RicostruisciSettaggi() override;

    void MostraGPSInfoVF() override
    {
        if (ServiziPagine* p = gps_.load())
            p->MostraGPSInfoVF();
        else
            ServiziPagine::MostraGPSInfoVF();
    }
    void ChiudiGPSInfoVF() override
    {
        if (ServiziPagine* p = gps_.load())
            p->ChiudiGPSInfoVF();
        else
            ServiziPagine::ChiudiGPSInfoVF();
    }

private:
    std::atomic<ServiziPagine*> gps_{nullptr};
    std::atomic<GestioneJobMan*> jobMan_{nullptr};
    std::atomic<GestioneDxfMan*> dxfMan_{nullptr};
    std::atomic<GestioneSettaggi*> settaggi_{nullptr};
    std::atomic<ServiziPagine*> newJob_{nullptr};
};

// The implement devices and the autosteer as the command codes reach them.
// The autosteer's toggle goes to its manager (set at its creation); the
// other members are the defaults until their owners are in the program.
class DispositiviComandiProgramma final : public ServiziDispositiviComandi {
public:
    std::function<int()> Autosterzo;
    int AutosterzoCommuta() override { return Autosterzo ? Autosterzo() : 0; }
    // The Industry 4.0 flow meter's reset (app/industria40_wiring.h).
    std::function<void()> Industria40AzzeraFlusso;
    void Industria40AzzeraFlussometro() override
    {
        if (Industria40AzzeraFlusso)
            Industria40AzzeraFlusso();
    }
    // Code 1111: the webcam view (app/webcam_wiring.h).
    std::function<void()> Webcam;
    void WebcamAttiva() override
    {
        if (Webcam)
            Webcam();
    }
    // The pile driver's automatic switches, codes 5201..5204
    // (app/pianta_pali_wiring.h).
    std::function<void(int)> PiantaPaliInverti;
    void PiantaPaliInvertiAutomatico(int quale) override
    {
        if (PiantaPaliInverti)
            PiantaPaliInverti(quale);
    }
    // The crawler board (codes 6131-6133): automatic swap, a simulated
    // press of its left or right button.
    void CaterpillarCommuta() override
    {
        const auto d = serviziDispositivi();
        if (auto* c = d ? dynamic_cast<TDspCaterpillarGen*>(d->DspCaterpillarGen.get()) : nullptr)
            c->Commuta();
    }
    void CaterpillarTest(bool destro) override
    {
        const auto d = serviziDispositivi();
        if (auto* c = d ? dynamic_cast<TDspCaterpillarGen*>(d->DspCaterpillarGen.get()) : nullptr)
            c->Test(destro);
    }
    // Automatic row following (codes 6151-6153): engage / disengage, jog.
    void Industria40AutoCommuta() override
    {
        if (const auto d = serviziDispositivi(); d && d->Industria40AutoGen)
            d->Industria40AutoGen->Commuta();
    }
    void Industria40AutoTest(bool destro) override
    {
        if (const auto d = serviziDispositivi(); d && d->Industria40AutoGen)
            d->Industria40AutoGen->Test(destro);
    }
    // The fruit picker's points-per-kilo editor (code 6121), opened by the
    // window timer (app/profili_industria40_wiring.h).
    void FinestraPuntiSuKili() override { RichiediPuntiSuKiliProgramma(); }
    // The excavator bar's codes 4101..4104 (app/escavatore_wiring.h).
    std::shared_ptr<TEscavatoreMcn> Escavatore;
    void EscavatoreInvertiPianta() override
    {
        if (Escavatore)
            Escavatore->InvertiPianta();
    }
    void EscavatoreCalibraBasePiombo(double quota) override
    {
        if (Escavatore)
            Escavatore->CalibraBasePiombo(quota);
    }
    void EscavatoreSpostaBasePiombo(double delta) override
    {
        if (Escavatore)
            Escavatore->SpostaBasePiombo(delta);
    }
    // The trial-plot seeder's button (app/pandrel_wiring.h).
    std::function<void()> Seminatrice;
    void SeminatriceCommuta() override
    {
        if (Seminatrice)
            Seminatrice();
    }
};

// The section and rate controller. Until its manager is in the program
// (Controllore stays null) the answers are those of a terminal without one.
class SezioniProgramma final : public ServiziSezioni {
public:
    void ImpostaControllore(ServiziSezioni* c) { controllore_.store(c); }

    bool ThreadAttivo() const override { return c().ThreadAttivo(); }
    bool SezioniDaScheda() const override { return c().SezioniDaScheda(); }
    bool SezioneAperta(int n) const override { return c().SezioneAperta(n); }
    bool SezioneChiusaForzata(int n) const override { return c().SezioneChiusaForzata(n); }
    void ApriChiudiSezione(int n, int stato) override { c().ApriChiudiSezione(n, stato); }
    void ApriChiudiSezioni(bool apri) override { c().ApriChiudiSezioni(apri); }
    void ForzaChiusuraSezione(int n, bool forza) override { c().ForzaChiusuraSezione(n, forza); }
    void ForzaChiusuraSezioni(bool forza) override { c().ForzaChiusuraSezioni(forza); }
    bool DosTestGeneral() const override { return c().DosTestGeneral(); }
    bool DosTestProporz() const override { return c().DosTestProporz(); }
    void InvertiSezioneGenerale() override { c().InvertiSezioneGenerale(); }
    void ApriSezioneProporzionale(int quale) override { c().ApriSezioneProporzionale(quale); }
    bool ModUgelli() const override { return c().ModUgelli(); }
    std::int32_t SezioneColore(int n) const override { return c().SezioneColore(n); }
    ValoriBarraSezioni ValoriBarra() const override { return c().ValoriBarra(); }

private:
    ServiziSezioni& c() const
    {
        ServiziSezioni* s = controllore_.load();
        return s != nullptr ? *s : nessuno_;
    }

    std::atomic<ServiziSezioni*> controllore_{nullptr};
    mutable NessunControlloSezioni nessuno_;
};

// The program's device set, built aside and published whole. Each device
// family's start-up step puts its members into the set being built
// (Modifica); the step "PubblicaDispositivi" publishes it once, after the
// last device creation step (app/dispositivi_wiring.h), and a tool commit's
// restart publishes it again through the same builder. Readers keep the
// snapshot they took (serviziDispositivi()). A slot nobody fills stays
// empty: no such device, its thread does not run.
class CostruttoreDispositivi {
public:
    // Start-up sequence and window thread only.
    void Modifica(const std::function<void(ServiziDispositivi&)>& f);
    // Publishes the set as built (RegistraServiziDispositivi) and returns it.
    std::shared_ptr<const ServiziDispositivi> Pubblica();
    // At exit: the set built is dropped and an empty one published.
    void Svuota();

private:
    friend std::shared_ptr<const ServiziDispositivi> ServiziDispositiviProgramma(const CostruttoreDispositivi& c);
    mutable std::mutex m_;
    ServiziDispositivi bozza_;
};

// A snapshot of the set as built so far (not published).
std::shared_ptr<const ServiziDispositivi> ServiziDispositiviProgramma(const CostruttoreDispositivi& c);

} // namespace velkor
