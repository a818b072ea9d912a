// The job manager page in the program: the page shown and closed by the
// command table, fed by touches from the window, drawn by the drawing
// thread, and its commands (delete, keep the five newest, backup, reopen,
// synchronise with the server). Reopening and the server exchange run on a
// worker of their own, never in the computation cycle.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "core/job_man.h"
#include "guidance/servizi_comandi.h"
#include "jobs/gestione_lavori.h"

namespace velkor {

struct TApp;
struct ParametriSalvataggio;
struct ServiziProgramma;
struct TDrawDeps;
struct ShellHooks;
class Traduzioni;

class GestioneJobMan final : public ServiziLavori {
public:
    GestioneJobMan(TApp& app, ServiziProgramma& s);
    ~GestioneJobMan() override; // the worker is joined

    // The page.
    void MostraJobManFV();
    void ChiudiJobManFV();
    // A touch on the page (window thread); ignored while a question shows.
    void Intercept(int x, int y);
    PaginaJobMan& Pagina() { return pagina_; }

    void VKControlloConnessioneAssente() override;
    void JMDelete_Ask() override;
    void JMDelete_Yes() override;
    void JMDelete_No() override;
    void JMDelete_Older() override;
    void JMBackup_Vkw() override;
    void JMReopen_Ask() override;
    void JMReopen_Yes() override;
    void JMReopen_No() override;
    void JMServer_Vkw() override;

    // True while a reopen or a server exchange runs on the worker.
    bool Occupato() const { return occupato_.load(); }
    // Waits for the worker (tests and the exit).
    void AttendiLavoro();

    // The folder the backups go under ([JobManager] CartellaBackup, the
    // program folder when empty).
    std::filesystem::path RadiceBackup() const;

private:
    ContestoJobMan contesto() const;
    // Writes the missing KML companions (before a server exchange).
    void JMCreate_Kml(const ContestoJobMan& c, const ParametriSalvataggio& par);
    bool avviaLavoro(std::function<void()> f);
    void ricrea();

    TApp& app_;
    ServiziProgramma& s_;
    PaginaJobMan pagina_;
    std::atomic<bool> occupato_{false};
    std::jthread lavoro_;
};

// The texts of the page ("VKLavGest").
void Trad_LoadVKLavGest(Traduzioni& t);

// The drawing slot of page 5 and the touch hook.
void CollegaDisegnoJobMan(TDrawDeps& d, ServiziProgramma& s);
void CollegaShellJobMan(ShellHooks& hooks, ServiziProgramma& s);

} // namespace velkor
