// The start-up INF download and the software update in the program: the
// three steps the start-up hand-shake (core/aggiornamento_avvio.h) runs on
// its own worker, and the update question the window asks.
#pragma once

#include <stop_token>

#include "core/aggiornamento_avvio.h"

namespace velkor {

struct TApp;
struct ServiziProgramma;
struct ShellHooks;

// VKScaricamentoFileInfIniziale: with the telemetry on ([InfoSuServer]
// Abilitato), the pick lists of the terminal's server folder into DirDrv,
// with the flash message and the server icon; in any case the pick lists
// loaded. The result of the download (0 nothing, 1 all, -1 a failure; 0
// too with the telemetry off).
int VKScaricamentoFileInfIniziale(TApp& app, ServiziProgramma& s);

// ScaricaFileInf, RichiestaAggiornamento (a leftover updater deleted, the
// newer build of the edition looked for) and DownloadAggiornamento (the
// update downloaded, proved, placed and its updater started).
AggiornamentoHooks HooksAggiornamentoProgramma(TApp& app, ServiziProgramma& s);

// F_ChiediAggiornamento: the update window (ACCEPT / CONTINUE WITHOUT
// UPDATE).
void CollegaShellAggiornamento(ShellHooks& hooks);

} // namespace velkor
