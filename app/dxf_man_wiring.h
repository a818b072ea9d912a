// The DXF manager page in the program: the page shown and closed by the
// command table (120, 180, 181), fed by touches from the window, drawn by
// the drawing thread; fetching drawings from the data server (168) on the
// drawings' worker, and the drawing folder chooser (169) on the window
// thread, whose folder is stored in the settings and listed anew.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/dxf_man.h"
#include "guidance/servizi_comandi.h"
#include "jobs/lavori_su_server.h"

namespace velkor {

struct TApp;
struct ServiziProgramma;
struct TDrawDeps;
struct ShellHooks;
class RegistroSistema;

class GestioneDxfMan final : public ServiziLavori {
public:
    GestioneDxfMan(TApp& app, ServiziProgramma& s);

    // The page.
    void MostraDxfManFV();
    void ChiudiDxfManFV();
    std::string DxfManSelezionato();
    // A touch on the page (window thread); ignored while a question shows.
    void Intercept(int x, int y);
    // The touch held (computation thread, every 250 ms after 500 ms): the
    // last touch again, so a held button keeps scrolling.
    void ToccoTenuto();
    PaginaDxfMan& Pagina() { return pagina_; }

    void JMServer_Dxf() override;
    std::optional<std::filesystem::path> FinestraCartellaDxf() override;
    void AggiornaListaDxf(const std::optional<std::filesystem::path>& cartella) override;

    // The tracing form: the DXF edition's tracing sub-mode.
    bool Tracciamento() const;

    // The chooser the folder window runs (window thread); set by the
    // program to the Qt window, by tests to a stand-in.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& attuale)> Finestra;

private:
    // The page object built anew from the drawing folder.
    void ricrea();

    TApp& app_;
    ServiziProgramma& s_;
    PaginaDxfMan pagina_;
};

// The drawing folder now: the one of the settings, or the one chosen since.
std::filesystem::path CartellaDxfAttuale(const TApp& a, const ServiziProgramma& s);

// The step "DxfManager" (the page and its commands, once the question bar
// and the command table exist), the drawing slot of page 6 and the touch
// hook.
void RegistraDxfMan(RegistroSistema& r, ServiziProgramma& s);
void CollegaDisegnoDxfMan(TDrawDeps& d, ServiziProgramma& s);
void CollegaShellDxfMan(ShellHooks& hooks, ServiziProgramma& s);

} // namespace velkor
