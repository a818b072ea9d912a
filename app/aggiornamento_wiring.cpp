#include "app/aggiornamento_wiring.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/servizi_programma.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/inizializza.h"
#include "core/log_errori.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/titolo_tastiera.h"
#include "core/traduzioni.h"
#include "core/view_porta.h"
#include "jobs/aggiornamento.h"
#include "jobs/lavori_su_server.h"
#include "jobs/qt/fin_chiedi_aggiornamento.h"
#include "tools/pick_lists.h"

namespace velkor {

namespace {

constexpr int kIconaServerAgg = 1;

void aggMessaggio(TApp& app, std::string_view testo, int secondi)
{
    if (app.ViewPorta)
        app.ViewPorta->FlashMsg(testo, 0, secondi);
}

// The server icon: `blink` is its period in seconds (0 steady), alternating
// with the next picture while it blinks; `secondi` 0 holds it until replaced.
void aggIcona(TApp& app, int sottotipo, int blink, int secondi)
{
    if (app.ViewPorta)
        app.ViewPorta->FlashIcon(kIconaServerAgg, sottotipo, blink, blink > 0 ? 1 : 0, secondi);
}

ImpostazioniAggiornamento aggImpostazioni(const TApp& app)
{
    IniFile ini;
    ini.load(app.Programma.fileImpostazioni());
    return LeggiImpostazioniAggiornamento(ini);
}

} // namespace

int VKScaricamentoFileInfIniziale(TApp& app, ServiziProgramma& s)
{
    int esito = 0;
    IniFile ini;
    ini.load(app.Programma.fileImpostazioni());
    // The telemetry's own switch also gates the start-up download.
    if (InfoSuServerAbilitato(ini)) {
        aggMessaggio(app, "Download File INF", 60);
        aggIcona(app, 1, 1, 0); // blinking until replaced
        try {
            esito = ScaricaFileInfDaServer(ContestoServerDa(s.Server));
        } catch (...) {
            esito = 0;
        }
        aggMessaggio(app, " ", 1);
        aggIcona(app, 0, 0, 1);
        if (esito == 1)
            aggIcona(app, 3, 0, 1);
        else if (esito == -1)
            aggIcona(app, 2, 0, 1);
    }
    ListePick().ToolFileInfLoadList(app.Programma.DirDrv, ListaTraduzioni());
    return esito;
}

AggiornamentoHooks HooksAggiornamentoProgramma(TApp& app, ServiziProgramma& s)
{
    // The found build, kept between the request and the download (both run
    // on the hand-shake's worker, one after the other).
    auto trovato = std::make_shared<std::string>();
    AggiornamentoHooks h;
    h.ScaricaFileInf = [&app, &s](std::stop_token) { VKScaricamentoFileInfIniziale(app, s); };
    h.RichiestaAggiornamento = [&app, &s, trovato](std::stop_token stop) {
        const ProgramState& p = app.Programma;
        const std::string lettera(1, p.VKLettera);
        EliminaFileAggiornamento(p.Directory, kNomeFileAggiorn, lettera, [&stop] {
            if (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::seconds(1));
        });
        const ImpostazioniAggiornamento imp = aggImpostazioni(app);
        const auto nome = NomeFileAggiornamento(s.Server.Contesto.Server.Account, imp.NomeDirServerAggiorn,
                                                kNomeFileUltimoCaricato, lettera);
        if (!nome) {
            VKSalvaLOGErrori("Update check failed: the server folder " + imp.NomeDirServerAggiorn +
                             " cannot be listed");
            trovato->clear();
            return false;
        }
        *trovato = *nome;
        return ControlloFileAggiornamento(*trovato, p.VKVersion, p.VKBuild, false);
    };
    h.DownloadAggiornamento = [&app, &s, trovato](std::stop_token stop) {
        const ProgramState& p = app.Programma;
        const ImpostazioniAggiornamento imp = aggImpostazioni(app);
        ContestoAggiornamento c;
        c.Account = s.Server.Contesto.Server.Account;
        c.DirServer = imp.NomeDirServerAggiorn;
        c.DirClient = p.Directory;
        c.FileTrovato = *trovato;
        c.Lettera = std::string(1, p.VKLettera);
        c.VKVersion = p.VKVersion;
        c.VKBuild = p.VKBuild;
        c.NomeIni = p.NomeIni;
        c.Chiave = imp.Chiave;
        aggMessaggio(app, TestoOppure("StrMsgAutoAgg", "Software update in progress, please wait..."), 60);
        aggIcona(app, 1, 1, 0); // blinking until replaced
        std::string motivo;
        bool ok = DownloadFileAggiornamento(c, motivo, stop);
        if (!ok)
            VKSalvaLOGErrori("Update not installed: " + motivo);
        else
            ok = AvviaAggiornatore(p.Directory, c.Lettera);
        aggMessaggio(app, " ", 1);
        aggIcona(app, 0, 0, 1);
        return ok;
    };
    return h;
}

void CollegaShellAggiornamento(ShellHooks& hooks)
{
    hooks.F_ChiediAggiornamento = [] { return F_ChiediAggiornamento(); };
}

} // namespace velkor
