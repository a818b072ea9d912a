#include "app/demo_wiring.h"

#include <memory>
#include <span>
#include <string>

#include "app/servizi_programma.h"
#include "core/bottoni.h"
#include "core/funzioni_grafiche.h"
#include "core/impostazioni.h"
#include "core/log_errori.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "guidance/crea_sezioni.h"
#include "guidance/salva_punto.h"
#include "jobs/intestazione_lavoro.h"
#include "jobs/lavori_demo.h"
#include "platform/file_system.h"
#include "positioning/gnss_line_assembler.h"

namespace velkor {

namespace {

// The GGA of a free-passes job without contour at which the replay hooks.
constexpr int kGGAAggancio = 3;

// The replayed job's tool takes the current implement's sections, scaled
// to the job's width, whenever its section text or its hook state changed
// since the last time; the passes' section information follows.
template <class Ricordo>
void AdattaSezioniDemo(TApp& a, ServiziProgramma& s, Ricordo& r)
{
    {
        const auto l = a.Lavoro.Leggi();
        if (!l || !(r.larghezza > 0.0) || (l->Campitor.LargSezStr == r.testo && l->Agganciato == r.agganciato))
            return;
    }
    StatoUgelli ugelli;
    ugelli.ThreadAttivo = s.Sezioni.ThreadAttivo() && s.Sezioni.ModUgelli();
    ugelli.ModUgelli = ugelli.ThreadAttivo;
    TDatiAttrezzo attrezzo;
    ToolExtensionPre(attrezzo, ugelli, a.Attrezzo ? a.Attrezzo->Corrente().get() : nullptr);
    const std::string testo = SistemaSezioni(attrezzo.LargSezStr, attrezzo.LargMax, r.larghezza);
    auto w = a.Lavoro.Scrivi();
    if (!w)
        return;
    w->Campitor.LargSezStr = testo;
    ToolExtensionCalc(w->Campitor);
    const bool conSezioni = ToolWithSection(w->Campitor);
    for (TFile& f : w->LFile) {
        if (conSezioni)
            ToolInfoSezioni2Fila(w->Campitor, f);
        else
            ToolInfoSezione2Fila(w->Campitor, f);
    }
    r.testo = w->Campitor.LargSezStr;
    r.agganciato = w->Agganciato;
}

} // namespace

void RegistraLavoriDemo(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema passo;
    passo.Nome = "LavoriDemo";
    passo.Posto = PassoCreazione::LavoriDemo;
    passo.Crea = [&s](TApp& a) {
        // The replay's own line buffer: GPS1's belongs to its reader.
        auto riga = std::make_shared<RigaInCostruzione>();
        ThreadLavoriDemo::Dipendenze d{s.Demo, platform::systemClock(), {}, {}, {}};
        d.Alimenta = [&a, &s, riga](std::string_view testo) {
            if (!s.Parser || !a.ZRCommConf)
                return;
            const auto* b = reinterpret_cast<const std::uint8_t*>(testo.data());
            riga->Blocco(a.ZRCommConf->GPS1, std::span<const std::uint8_t>(b, testo.size()), *s.Parser);
        };
        // What the run remembers of the job's tool: its width at the start
        // of the run, and the section text and hook state last put in place.
        struct SezioniReplay {
            double larghezza = 0.0;
            std::string testo;
            std::int32_t agganciato = 0;
        };
        auto sezioni = std::make_shared<SezioniReplay>();
        d.PrimaDelGGA = [&a, &s, sezioni](int n) {
            if (n == 0) {
                *sezioni = SezioniReplay{};
                if (const auto l = a.Lavoro.Leggi())
                    sezioni->larghezza = l->Campitor.LargMax;
            }
            if (n == kGGAAggancio && a.ViewPorta) {
                bool aggancia = false;
                if (const auto l = a.Lavoro.Leggi())
                    aggancia = l->Modalita == 4 && l->FreeSenzaCont && l->Agganciato == 0;
                if (aggancia)
                    a.ViewPorta->Buttons.LastPressed.store(202);
            }
            AdattaSezioniDemo(a, s, *sezioni);
        };
        d.Ricarica = [&a, &s] {
            if (!s.Lavori)
                return false;
            if (a.ViewPorta && a.GraphButton)
                ClearGrafBtn(*a.ViewPorta, *a.GraphButton);
            return VKWorkContinua(*s.Lavori, 2) && s.Demo.Attivo.load() > 0;
        };
        s.ThreadDemo = std::make_unique<ThreadLavoriDemo>(std::move(d));
    };
    passo.SegnalaArresto = [&s](TApp&) { s.Demo.Attivo.store(0); };
    passo.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point) {
        if (s.ThreadDemo)
            s.ThreadDemo->Ferma();
        return true;
    };
    passo.Libera = [&s](TApp&) { s.ThreadDemo.reset(); };
    r.Registra(std::move(passo));
}

void CollegaDemoAiLavori(ServiziLavoro& l, ServiziProgramma& s)
{
    l.FermaDemo = [&s] {
        if (s.ThreadDemo && s.ThreadDemo->DalThread())
            return;
        s.Demo.Attivo.store(0);
        if (s.ThreadDemo)
            s.ThreadDemo->Ferma();
    };
    l.DopoRipresa = [&s] {
        if (s.Demo.Attivo.load() <= 0 || !s.ThreadDemo || s.ThreadDemo->InCorso())
            return;
        const auto traccia = s.Demo.FileName.get();
        if (!s.ThreadDemo->Avvia(traccia))
            VKSalvaLOGErrori("The demo track " + traccia.string() + " could not be read");
    };
}

void CollegaShellDemo(ShellHooks& h, TApp& app)
{
    h.UltimoLavoroDemo = [&app] {
        const std::string nome = app.Settings.VKUltimoLavoroUsato();
        if (nome.empty() || nome.find_first_of("/\\") != std::string::npos || nome == "." || nome == "..")
            return false;
        const auto file = platform::findFileIgnoringCase(app.Programma.DirLavori, nome + ".VKW");
        return file && StatoLavoro(LeggiIntestazioneLavoro(*file), false) == -1;
    };
}

} // namespace velkor
