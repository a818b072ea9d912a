// The button bar, the offset panel, the information column, the texts over
// the map and the GNSS information page in the program: what each frame
// reads from the program's objects, the drawing layers, and the pages'
// owner as the command table reaches it (the GNSS page opens and closes
// there).
#pragma once

#include <memory>

#include "core/inizializza.h"
#include "display/celle_info.h"
#include "display/draw_thread.h"
#include "display/pagina_gps.h"
#include "display/pulsanti.h"
#include "guidance/servizi_comandi.h"
#include "platform/clock.h"

namespace velkor {

struct ServiziProgramma;

// The pages as the command table reaches them: the GNSS information page
// here; the other pages keep the doing-nothing defaults until their owners
// come.
class PagineProgramma final : public ServiziPagine {
public:
    explicit PagineProgramma(TApp& app) : app_(app) {}

    // Page 2 shown with the drawing parked, its buttons cleared, then the
    // receiver asked for the page's logs.
    void MostraGPSInfoVF() override;
    // Back to the map the same way, and the satellite sentences off.
    void ChiudiGPSInfoVF() override;

private:
    void cambiaPagina(int pagina);
    int famigliaRicevitore() const;

    TApp& app_;
};

// What the frame's layers read, gathered from the program (the job read
// under the frame's shared hold when the caller has it).
StatoBarra StatoBarraDa(TApp& app);
StatoOffset StatoOffsetDa(TApp& app);
DatiPaginaGPS DatiPaginaGPSDa(TApp& app, platform::Tick adesso);

// The page owner for the command table (made once; the table keeps the
// pointer).
ServiziPagine* PaginePulsanti(TApp& app, ServiziProgramma& s);

// The bar, the offset panel, the information column, the texts over the map
// and the GNSS page into the drawing deps.
void CollegaPulsanti(TDrawDeps& d, TApp& app, ServiziProgramma& s);

} // namespace velkor
