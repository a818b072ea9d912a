// The button bar, the offset panel, the information column, the texts over
// the map and the GNSS information page in the program: what each frame
// reads from the program's objects, the drawing layers, and the pages'
// owner as the command table reaches it (the GNSS page opens and closes
// there).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/inizializza.h"
#include "display/celle_info.h"
#include "display/draw_thread.h"
#include "display/pagina_gps.h"
#include "display/pulsanti.h"
#include "guidance/servizi_comandi.h"
#include "platform/clock.h"
#include "positioning/ntrip_client.h"

namespace velkor {

struct ServiziProgramma;

// The GNSS information page as the pages' forwarder reaches it.
class PaginaGPSProgramma final : public ServiziPagine {
public:
    explicit PaginaGPSProgramma(TApp& app) : app_(app) {}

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
// The same with the NTRIP client's state.
DatiPaginaGPS DatiPaginaGPSDa(TApp& app, const ServiziProgramma& s, platform::Tick adesso);

// The NTRIP client's state as the information page shows it.
std::vector<std::string> RigheNtrip(const StatoNtrip& st);

// The information column's tilt cells: the tractor's and the implement's
// tilt from every source (the inclinometers among them), and where the
// receiver sits.
void InclinazioniInfoDa(TApp& app, const ServiziProgramma& s, DatiInfo& d);

// The GNSS information page made once and handed to the pages' forwarder.
void CollegaPaginaGPS(TApp& app, ServiziProgramma& s);

// The bar, the offset panel, the information column, the texts over the map
// and the GNSS page into the drawing deps.
void CollegaPulsanti(TDrawDeps& d, TApp& app, ServiziProgramma& s);

} // namespace velkor
