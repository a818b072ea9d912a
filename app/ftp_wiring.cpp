/*
 * Sets up the exchange of jobs with the data server and ties it to the program's life in three
 * steps: one makes the service from the settings, one runs and stops its worker, one makes the job
 * manager. The service asks for its context through a function, which combines the part fixed at
 * start with the terminal identifier and drawing folder of the moment. Arresto is the shared stop
 * flag, reached by transfers through a pointer in the account.
 */
#include "app/ftp_wiring.h"

#include "app/servizi_programma.h"

#include "platform/ftp_client.h"

#include <thread>
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "core/stato_shell.h"

namespace velkor {

ContestoServer ContestoServerDa(const ServiziServer& s)
{
    // Works on a copy, so the stored context stays as read at start.
    ContestoServer c = s.Contesto;
    c.IdTerminale = statoShell().IdTerminale.get();
    // An empty DirDXF does not overwrite the folder already in the context.
    if (std::filesystem::path d = s.DirDXF.get(); !d.empty())
        c.DirDXF = std::move(d);
    return c;
}

int EsitoServerMappa(const ServiziServer& s)
{
    return s.LavoriSuServer ? s.LavoriSuServer->InvioRiuscito() : 0;
}

bool CaricamentoLavoriAbilitato(const ServiziProgramma& s)
{
    return s.Server.LavoriSuServer && s.Server.LavoriSuServer->Abilitato();
}

void RegistraServer(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema crea;
    crea.Nome = "LavoriSuServer";
    crea.Posto = PassoCreazione::LavoriSuServer;
    crea.Crea = [&s](TApp& a) {
        ServiziServer& srv = s.Server;
        const ProgramState& p = a.Programma;
        // Made before the settings are read, because LeggiImpostazioniServer takes the credentials
        // from it.
        srv.Credenziali = std::make_unique<ArchivioCredenziali>(p.Directory / std::string(kNomeFileCredenziali));
        IniFile ini;
        // A failed load is logged and creation goes on, so the service exists even then.
        if (!ini.load(p.fileImpostazioni()))
            VKSalvaLOGErrori("The data server settings could not be read from " + p.fileImpostazioni().string());
        ContestoServer c;
        c.Server = LeggiImpostazioniServer(ini, *srv.Credenziali);
        srv.Arresto.store(false);
        // Copies of the context carry this same address, so s must stay in place while an exchange
        // can run.
        c.Server.Account.abort = &srv.Arresto;
        c.Directory = p.Directory;
        c.DirLavori = p.DirLavori;
        c.DirLavKML = p.DirLavKML;
        c.DirDXF = p.DirDXF;
        srv.DirDXF.set(p.DirDXF);
        c.DirDrv = p.DirDrv;
        c.DirLavBuffer = p.DirLavBuffer;
        srv.Contesto = std::move(c);
        srv.LavoriSuServer = std::make_unique<TLavoriSuServer>([&srv] { return ContestoServerDa(srv); },
                                                               p.fileImpostazioni());
    };
    crea.Libera = [&s](TApp&) {
        s.Server.LavoriSuServer.reset(); // worker joined, Abilitato written
        s.Server.Credenziali.reset();
    };
    r.Registra(std::move(crea));

    PassoSistema timer;
    timer.Nome = "TimerServer";
    timer.Posto = PassoCreazione::TimerServer;
    timer.Ordine = OrdineAvvio::LavoriSuServer;
    timer.Avvia = [&s](TApp&) {
        if (s.Server.LavoriSuServer)
            s.Server.LavoriSuServer->Avvia();
    };
    timer.SegnalaArresto = [&s](TApp&) {
        // Transfers in progress on every worker end now.
        s.Server.Arresto.store(true);
        platform::ftpStopTransfers(s.Server.Arresto);
        if (s.Server.LavoriSuServer)
            s.Server.LavoriSuServer->SegnalaArresto();
    };
    timer.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        // Without a service there is nothing to wait for, and the step counts as finished.
        return !s.Server.LavoriSuServer || s.Server.LavoriSuServer->AttendiArresto(scadenza);
    };
    r.Registra(std::move(timer));

    PassoSistema jobMan;
    jobMan.Nome = "JobManager";
    jobMan.Posto = PassoCreazione::GraphButton;
    jobMan.Crea = [&s](TApp& a) {
        s.Server.JobMan = std::make_unique<GestioneJobMan>(a, s);
        s.Pagine.ImpostaJobMan(s.Server.JobMan.get());
        if (s.LavoriComandi)
            s.LavoriComandi->ImpostaGestione(s.Server.JobMan.get());
    };
    jobMan.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        if (!s.Server.JobMan)
            return true;
        // A reopen or a server exchange ends within its own bounds.
        while (s.Server.JobMan->Occupato()) {
            // The deadline is tested before each 10 ms pause, so the wait passes it by little more
            // than one pause. AttendiLavoro below takes no deadline and is therefore called once
            // Occupato has turned false.
            if (std::chrono::steady_clock::now() >= scadenza)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        s.Server.JobMan->AttendiLavoro();
        return true;
    };
    jobMan.Libera = [&s](TApp&) {
        // Both holders of the raw pointer are cleared before the object is destroyed, or they
        // would keep a dangling one.
        s.Pagine.ImpostaJobMan(nullptr);
        if (s.LavoriComandi)
            s.LavoriComandi->ImpostaGestione(nullptr);
        s.Server.JobMan.reset();
    };
    r.Registra(std::move(jobMan));
}

} // namespace velkor
