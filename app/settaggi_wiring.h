// The general settings page in the program: built, rebuilt and closed by
// the command table (codes 1104, 141, 142, 140), touched from the window
// (touch down) and from the computation thread (held touch), drawn by the
// drawing thread from a whole copy published after every change.
#pragma once

#include <memory>
#include <mutex>

#include "core/settaggi.h"

namespace velkor {

struct TApp;
struct ServiziProgramma;
struct TDrawDeps;
struct ShellHooks;

class GestioneSettaggi {
public:
    GestioneSettaggi(TApp& app, ServiziProgramma& s);

    // Code 1104: the page built from the settings, virtual page 1.
    void MostraSettaggiGenVF();
    // Code 140: the page freed, back to the map, and the values derived
    // from the settings worked out again.
    void ChiudiSettaggiGenVF();
    // Code 141: the language chosen on its row applied; the page rebuilt in
    // it at the same place; VELKOR.INI kept as UTF-16 for a language that
    // cannot be written in ANSI.
    void GS_ChangeLan();
    // Code 142: the page rebuilt at the same first row.
    void RicostruisciSettaggi();

    // A touch down on the page (window thread).
    void Tocco(int x, int y);
    // A held touch repeated (computation thread): multiplier 1 or 10.
    void ToccoTenuto(int moltiplicatore);

    // What the drawing thread draws; null while the page is closed.
    std::shared_ptr<const CSettaggi> Vista() const;

private:
    ContestoSettaggi contesto() const;
    AzioniSettaggi azioni();
    void pubblicaLocked();

    TApp& app_;
    ServiziProgramma& s_;
    mutable std::mutex m_;
    std::unique_ptr<CSettaggi> pagina_;
    std::shared_ptr<const CSettaggi> vista_;
};

// Makes the page's owner (once) and hands it to the command forwarder.
void CollegaSettaggi(TApp& app, ServiziProgramma& s);
// The drawing slot of page 1, the touch hook, and the held touch of the
// computation thread.
void CollegaDisegnoSettaggi(TDrawDeps& d, TApp& app, ServiziProgramma& s);
void CollegaShellSettaggi(ShellHooks& hooks, ServiziProgramma& s);
// The held touch of the computation thread goes to the page shown: the
// settings page, or the DXF manager page (app/dxf_man_wiring.h).
void InterceptToccoProgramma(ServiziProgramma& s, int pagina, int moltiplicatore);

} // namespace velkor
