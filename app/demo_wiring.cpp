#include "app/demo_wiring.h"

#include <memory>
#include <span>

#include "app/servizi_programma.h"
#include "core/bottoni.h"
#include "core/funzioni_grafiche.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "jobs/lavori_demo.h"
#include "positioning/gnss_line_assembler.h"

namespace velkor {

namespace {

// The GGA of a free-passes job without contour at which the replay hooks.
constexpr int kGGAAggancio = 3;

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
        d.PrimaDelGGA = [&a](int n) {
            if (n != kGGAAggancio || !a.ViewPorta)
                return;
            bool aggancia = false;
            if (const auto l = a.Lavoro.Leggi())
                aggancia = l->Modalita == 4 && l->FreeSenzaCont && l->Agganciato == 0;
            if (aggancia)
                a.ViewPorta->Buttons.LastPressed.store(202);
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

} // namespace velkor
