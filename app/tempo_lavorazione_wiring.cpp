#include "app/tempo_lavorazione_wiring.h"

#include "app/servizi_programma.h"
#include "core/impostazioni.h"
#include "core/log_errori.h"
#include "jobs/tempo_lavorazione.h"

namespace velkor {

void RegistraTempoLavorazione(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema passo;
    passo.Nome = "TempoLavorazione";
    passo.Posto = PassoCreazione::TempoLavorazione;
    passo.Crea = [&s](TApp& a) {
        // Made before the computation thread starts, freed after it ends.
        s.TempoLavorazione = std::make_unique<TTempoLavorazione>(!a.Settings.SimulScheda.load());
        s.TempoLavorazione->Importa(a.Settings.LeggiTempoLavorazione());
    };
    passo.Salva = [&s](TApp& a) {
        if (s.TempoLavorazione)
            if (!a.Settings.ScriviTempoLavorazione(s.TempoLavorazione->Esporta()))
                VKSalvaLOGErrori("The working times could not be written to the settings");
    };
    passo.Libera = [&s](TApp&) { s.TempoLavorazione.reset(); };
    r.Registra(std::move(passo));
}

void PassoTempoLavorazione(TApp& app, ServiziProgramma& s)
{
    if (s.TempoLavorazione)
        s.TempoLavorazione->Elabora(&app.Lavoro);
}

} // namespace velkor
