// The new-job page in the program: opened and closed by the command table
// (through the program's page forwarder), fed by touches from the window,
// drawn by the drawing thread; its rows write the new-job choices that job
// creation reads (code 122).
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "core/main_shell.h"
#include "core/new_job.h"
#include "guidance/servizi_comandi.h"

namespace velkor {

struct TApp;
struct ServiziProgramma;
struct TDrawDeps;
class Impostazioni;
class Traduzioni;

class GestioneNewJob final : public ServiziPagine {
public:
    GestioneNewJob(TApp& app, ServiziProgramma& s);

    // The windows the rows open (the window thread); empty: nothing opens.
    std::function<void(const std::string& codice)> FileDiTesto;
    std::function<double(const ParametriValore& p)> AggiornaValore;
    // The plot seeder's layout editor: the machine passes (true) or the
    // plots.
    std::function<void(bool blocco)> LayoutPandrel;
    // The local time of the proposed names.
    std::function<std::time_t()> OraLocale;

    void MostraNewJobVF(bool conDxf) override;
    void ChiudiNewJobVF() override;
    // A touch on the page (window thread).
    void Intercept(int x, int y);

    std::shared_ptr<const CNewJobArea> Pagina() const { return pagina_.Pagina(); }
    // What the rows are made from now.
    ContestoNewJob Contesto() const;

private:
    void ricostruisci();

    TApp& app_;
    ServiziProgramma& s_;
    PaginaNewJob pagina_;
    // The scroll position stays for the next new job.
    std::atomic<int> PosBarraLavoro{0};
};

// The program's registration: the page made once the view exists, and
// reached through the page forwarder.
class RegistroSistema;
void RegistraNewJob(RegistroSistema& r, ServiziProgramma& s);

// The on-screen keyboard of the settings ([GENERAL] KeyBoard), started
// without a shell.
void MostraTastieraProgramma(const Impostazioni& st);

// The texts of the page and of job creation ("VKLavNew").
void Trad_LoadVKLavNew(Traduzioni& t);

// The drawing slot of page 4 and the touch hook.
void CollegaDisegnoNewJob(TDrawDeps& d, ServiziProgramma& s);
void CollegaShellNewJob(ShellHooks& hooks, ServiziProgramma& s);

} // namespace velkor
