// The pages of a device window, as logic: which pages show and which one
// is active, stepped through by the window's back and forward arrows
// (GiroPagine). The Qt frame that shows them is tools/qt/pagine_dispositivo.h.
#pragma once

#include <string>
#include <vector>

namespace velkor {

// The window's pages: which ones show, and the active one; the arrows step
// through the visible pages, wrapping round.
class GiroPagine {
public:
    explicit GiroPagine(int pagine = 1);
    void Visibile(int pagina, bool v);
    bool Visibile(int pagina) const;
    int Attiva() const { return attiva_; }
    // Makes a visible page the active one.
    void Attiva(int pagina);
    void Avanti();
    void Indietro();
    // "k / n": the active page's place among the visible ones, their count.
    std::string Contatore() const;

private:
    void passo(int verso);
    std::vector<bool> visibili_;
    int attiva_ = 0;
};

} // namespace velkor
