// The data server in the program: the account and folders read from the
// settings and the credentials file when the upload service is made (its
// place of the creation order), the upload worker started with the other
// threads when [LavoriSuServer] Abilitato is on, stopped and joined at
// exit, and the job save told whether to fill the upload buffer.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "core/credenziali.h"
#include "core/shared_value.h"
#include "core/inizializza.h"
#include "app/job_man_wiring.h"
#include "jobs/lavori_su_server.h"

namespace velkor {

struct ServiziProgramma;

struct ServiziServer {
    std::unique_ptr<ArchivioCredenziali> Credenziali;
    // The account, codes and folders as read at start, plus the terminal
    // identifier of the moment.
    ContestoServer Contesto;
    // The drawing folder now: the settings' at start, then the one the
    // folder chooser stored (app/dxf_man_wiring.h).
    SharedValue<std::filesystem::path> DirDXF;
    std::unique_ptr<TLavoriSuServer> LavoriSuServer;
    // Set at exit: every transfer in progress ends (the accounts of the
    // context point here) and the program ends within its deadline; what
    // was not sent stays for the next start.
    std::atomic<bool> Arresto{false};
    // The job manager page and its commands.
    std::unique_ptr<GestioneJobMan> JobMan;
    // Whether an Industry 4.0 box is active (the offline warning's
    // condition); set by the Industry 4.0 layer, false while it is unset.
    std::function<bool()> Industria40Attivo;
};

// The exchanges' context of this moment.
ContestoServer ContestoServerDa(const ServiziServer& s);

// The map's server-status picture: the last exchange's result (1 sent,
// -1 failed, 0 nothing to show).
int EsitoServerMappa(const ServiziServer& s);

// Whether the job save copies into the upload buffer.
bool CaricamentoLavoriAbilitato(const ServiziProgramma& s);

// The steps "LavoriSuServer" (read the account, make the service),
// "TimerServer" (start the worker when enabled, stop and wait at exit) and
// "JobManager" (the page and its commands, once the question bar and the
// command table exist).
void RegistraServer(RegistroSistema& r, ServiziProgramma& s);

} // namespace velkor
