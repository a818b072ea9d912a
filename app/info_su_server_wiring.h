// Telemetry to the web-app server in the program: made at its place of the
// creation order (the account read, a password of VELKOR.INI moved into the
// credentials file), its worker started with the other threads, stopped
// within the exit's bound, its settings written at exit. It reads the screen
// picture the program hands in, the GNSS state, the tool, the job, the
// working-time counters and the Industry 4.0 boards and profiles.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/credenziali.h"
#include "core/inizializza.h"
#include "devices/info_su_server.h"

namespace velkor {

struct ServiziProgramma;

struct ServiziTelemetria {
    std::unique_ptr<ArchivioCredenziali> Credenziali;
    std::unique_ptr<TInfoSuServer> InfoSuServer;
    // Set at exit: a transfer in progress ends.
    std::atomic<bool> Arresto{false};
    // The picture shown now (the drawing's last published frame); set by the
    // program, handed in by in-process tests. Empty: no image.jpg.
    std::function<SchermoTelemetria()> Schermo;
};

// The map's server-status picture: the job upload's result when that upload
// is enabled; the telemetry's instead while an Industry 4.0 thread runs, the
// telemetry is on, the job's result is not a failure and the telemetry's is
// not 0.
int EsitoServerProgramma(const ServiziProgramma& s);

// The telemetry's switch (the settings row "INFOSUSERVER", the Industry 4.0
// boards' default).
bool TelemetriaAbilitata(const ServiziProgramma& s);
void AbilitaTelemetria(ServiziProgramma& s, bool si);

// The name the terminal's user goes by on the servers: the telemetry's user
// name, else its user code, else the terminal identifier, reduced to one safe
// file name; empty when none is left.
std::string NomeUtenteTelemetria(const ServiziProgramma& s);

// The autosteer's settings of the current tool (DRAVINE.INF keys
// "GuidaAuto_..." of its sections) as "<user>.INI" in DirDrv, sent to the
// data server's "Settaggi GuidaAuto/" folder with bounded time-outs and
// deleted locally. Only with the tool's SendInfo set; false when nothing was
// sent.
bool CaricaPezzoInfSuServerProgramma(TApp& a, ServiziProgramma& s);

// The settings window's Save: the telemetry takes the values at once, and
// they are written (VELKOR.INI, the password into the credentials file).
void SalvaImpostazioniTelemetria(TApp& a, ServiziProgramma& s, const ImpostazioniInfoSuServer& imp);

// The step "InfoSuServer".
void RegistraInfoSuServer(RegistroSistema& r, ServiziProgramma& s);

} // namespace velkor
