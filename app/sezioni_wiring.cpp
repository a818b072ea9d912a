/*
 * Registers one start-up step that makes the section controller, starts its thread and takes it
 * down again. Creation gives the controller borrowed pointers and callbacks into the program, then
 * makes it reachable through the forwarder s.Sezioni, on which the running check and the map bar
 * rely. Starting, stopping and waiting are separate phases, and each accepts that no controller
 * was made. Release removes what leads to the controller before destroying it.
 */
#include "app/sezioni_wiring.h"
#include "app/industria40_wiring.h"

#include <utility>

#include "app/finestre_attrezzo_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/inizializza.h"
#include "core/program_state.h"
#include "core/view_porta.h"
#include "display/barra_sezioni.h"
#include "display/draw_thread.h"
#include "display/sovrapposizioni_dispositivi.h"
#include "tools/gestione_sezioni.h"
#include "tools/qt/fin_gest_sezioni_dialog.h"

namespace velkor {

void RegistraGestioneSezioni(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "GestioneSezioniGen";
    p.Posto = PassoCreazione::GestioneSezioniGen;
    p.Crea = [&s](TApp& a) {
        // Without a tool no controller, window or bar is registered. The callbacks below rely on
        // this test and use a.Attrezzo without one of their own.
        if (!a.Attrezzo)
            return;
        // The pointers set here are borrowed, so these objects must outlive the controller. The
        // receiver may be null, and without a view the general key keeps its default.
        DipendenzeGestioneSezioni d;
        d.Attrezzo = a.Attrezzo.get();
        d.Lavoro = &a.Lavoro;
        d.Gnss = a.Strumento.get();
        if (a.ViewPorta)
            d.TastoGenerale = &a.ViewPorta->BtnsGraf.LastPressed;
        // Held by reference, so Edizione reads the letter and the mode at each call, not as they
        // were at creation.
        const ProgramState& programma = a.Programma;
        d.Edizione = [&programma] {
            ContestoEdizione c;
            c.Lettera = programma.VKLettera;
            c.Modalita = programma.VKModalita;
            return c;
        };
        // The open dosing or nozzle window: its test page and calibration.
        d.PaginaTestUgelli = [&s] { return PaginaTestUgelliProgramma(s); };
        // The Industry 4.0 boards' section inputs.
        d.SchedeLunghezza = [] { return SchedeLunghezzaProgramma(); };
        d.SchedeSezioneOK = [](int n) { return SchedeSezioneOKProgramma(n); };
        d.TestoTaratura = [&s](const std::string& testo) { TestoTaraturaProgramma(s, testo); };
        d.TerminaTaratura = [&s] { TerminaTaraturaProgramma(s); };
        // A box that stopped answering: the flash message, as a receiver's.
        TViewPorta* vista = a.ViewPorta.get();
        // Without a view the message is dropped.
        d.Errore = [vista](const std::string& testo) {
            if (vista)
                vista->FlashMsg(testo, 1, 3);
        };
        s.GestioneSezioni = std::make_unique<TGestioneSezioniGen>(std::move(d));
        // Published only once the controller is complete; from here on callers of the forwarder
        // can reach it.
        s.Sezioni.ImpostaControllore(s.GestioneSezioni.get());
        // The family's running check and its three settings windows.
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Sezioni, [&s] { return s.Sezioni.ThreadAttivo(); });
        s.Famiglie.RegistraFinestra(FinestraDispositivo::GestDosaggio,
                                    [&a, &s](QWidget* parent) { ApriGestDosaggio(a, s, false, parent); });
        s.Famiglie.RegistraFinestra(FinestraDispositivo::GestUgelli,
                                    [&a, &s](QWidget* parent) { ApriGestUgelli(a, s, false, parent); });
        s.Famiglie.RegistraFinestra(FinestraDispositivo::GestSezioni, [&a, &s](QWidget* parent) {
            // With no current tool the window opens with 0 sections.
            const auto t = a.Attrezzo->Corrente();
            F_SetGestSezioni(DipendenzeSezioniProgramma(a, s), a.Programma.DirDrv, t ? t->Sections : 0, parent);
        });
        // The sections and dosing bar of the map, read through the
        // program's forwarder.
        SovrapposizioneMappa barra;
        barra.Codici = CodiciBarraSezioni();
        barra.Disegna = [&a, &s](TDraw& t) {
            DatiBarraSezioni d;
            // The running state is read first: with the thread stopped, or without a view, the bar
            // returns false and asks for no section values.
            d.ThreadAttivo = s.Sezioni.ThreadAttivo();
            if (!d.ThreadAttivo || !a.ViewPorta)
                return false;
            d.Valori = s.Sezioni.ValoriBarra();
            if (a.Strumento)
                d.Speed = a.Strumento->Snapshot().StatoGPS.Speed;
            d.SezioneAperta = [&s](int n) { return s.Sezioni.SezioneAperta(n); };
            return DisegnaBarraSezioni(t, a.ViewPorta->BtnsGraf, t.Deps().Immagini.get(), d);
        };
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraSezioni, std::move(barra));
    };
    // Starting has its own place in the order, separate from Posto, which places the creation.
    p.Ordine = OrdineAvvio::GestioneSezioni;
    p.Avvia = [&s](TApp&) {
        if (s.GestioneSezioni)
            s.GestioneSezioni->AttivaThread();
    };
    // Only asks the thread to stop; the waiting is left to AttendiArresto, which is given a time
    // limit.
    p.SegnalaArresto = [&s](TApp&) {
        if (s.GestioneSezioni)
            s.GestioneSezioni->SegnalaArresto();
    };
    p.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point limite) {
        // No controller counts as already stopped, so the shutdown does not wait for one.
        return !s.GestioneSezioni || s.GestioneSezioni->AttendiArresto(limite);
    };
    // The order matters: the bar, the check and the windows are emptied first, then the forwarder
    // loses its pointer, and only then is the controller destroyed. Resetting it earlier would
    // leave the forwarder pointing at a freed object. All of this also works when Crea returned
    // early.
    p.Libera = [&s](TApp&) {
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraSezioni, {});
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Sezioni, {});
        for (FinestraDispositivo f :
             {FinestraDispositivo::GestDosaggio, FinestraDispositivo::GestUgelli, FinestraDispositivo::GestSezioni})
            s.Famiglie.RegistraFinestra(f, {});
        s.Sezioni.ImpostaControllore(nullptr);
        s.GestioneSezioni.reset();
    };
    // The registry takes over the step, whose callbacks refer to `s`; `s` must therefore live
    // until the step has been released.
    r.Registra(std::move(p));
}

} // namespace velkor
