#include "app/dxf_man_wiring.h"

#include <exception>
#include <utility>
#include <vector>

#include "app/fin_dxf_directory.h"
#include "app/servizi_programma.h"
#include "core/bottoni.h"
#include "core/ini_file.h"
#include "core/lavoro.h"
#include "core/log_errori.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/suoni.h"
#include "core/view_porta.h"
#include "display/draw_thread.h"
#include "display/dxf_man_disegno.h"
#include "jobs/dxf_server.h"
#include "jobs/lista_dxf.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

constexpr int kIconaServerDxf = 1;

// The local files of the traced pieces still waiting for their upload
// (DXFFailedList "local file,server path,piece name"): a download never
// replaces them.
std::vector<std::string> pezziInAttesaDxf(TApp& app)
{
    std::vector<std::string> out;
    if (const auto w = app.Lavoro.Leggi())
        for (const std::string& v : w->DXFFailedList) {
            const std::string locale = v.substr(0, v.find(','));
            if (!locale.empty())
                out.push_back(fs::path(locale).filename().string());
        }
    return out;
}

} // namespace

fs::path CartellaDxfAttuale(const TApp& a, const ServiziProgramma& s)
{
    fs::path d = s.Server.DirDXF.get();
    return d.empty() ? a.Programma.DirDXF : d;
}

GestioneDxfMan::GestioneDxfMan(TApp& app, ServiziProgramma& s) : app_(app), s_(s) {}

bool GestioneDxfMan::Tracciamento() const
{
    return app_.Programma.VKModalita == 7 && app_.Programma.VKSubModalita == kSubModalitaTracciamento;
}

void GestioneDxfMan::ricrea()
{
    if (!app_.ViewPorta)
        return;
    pagina_.Apri(CreaDxfManArea(app_.ViewPorta->Pannelli()->Pnl_Disegno.Area, CartellaDxfAttuale(app_, s_),
                                app_.Programma.VKModalita, Tracciamento()));
}

void GestioneDxfMan::MostraDxfManFV()
{
    if (!app_.ViewPorta)
        return;
    ricrea();
    TViewPorta& vp = *app_.ViewPorta;
    vp.FormVirtual.store(kPaginaDxfManager);
    vp.Buttons.Clear();
    vp.FlashMsg(" ", 0, 1);
}

void GestioneDxfMan::ChiudiDxfManFV()
{
    pagina_.Chiudi();
    if (!app_.ViewPorta)
        return;
    app_.ViewPorta->FormVirtual.store(kPaginaMappa);
    app_.ViewPorta->Buttons.Clear();
}

std::string GestioneDxfMan::DxfManSelezionato()
{
    std::string scelto;
    pagina_.Con([&scelto](CDxfManArea& a) { scelto = a.Selezionato(); });
    return scelto;
}

void GestioneDxfMan::Intercept(int x, int y)
{
    if (app_.GraphButton && app_.GraphButton->Visible())
        return; // the question bar takes the touch
    pagina_.Con([x, y](CDxfManArea& a) {
        if (const int suono = a.Intercept(x, y); suono != 0)
            VKSuona(suono);
    });
}

void GestioneDxfMan::ToccoTenuto()
{
    if (app_.GraphButton && app_.GraphButton->Visible())
        return;
    pagina_.Con([](CDxfManArea& a) {
        if (const int suono = a.Intercept(a.MouseX, a.MouseY); suono != 0)
            VKSuona(suono);
    });
}

void GestioneDxfMan::JMServer_Dxf()
{
    VKSuona(200);
    if (app_.GraphButton)
        app_.GraphButton->Clear();
    TViewPorta* vp = app_.ViewPorta.get();
    if (vp)
        vp->FlashIcon(kIconaServerDxf, 1, 1, 1, 0);
    if (!s_.Disegni) {
        VKSuona(201);
        if (vp)
            vp->FlashIcon(kIconaServerDxf, 2, 0, 0, 3);
        return;
    }
    ContestoServer cs = ContestoServerDa(s_.Server);
    const bool tracciamento = Tracciamento();
    const int modalita = app_.Programma.VKModalita;
    const std::string dirNota = s_.Server.LavoriSuServer ? s_.Server.LavoriSuServer->DirServer() : std::string();
    // The exchange runs on the drawings' worker, after the traced pieces
    // handed over before it: the pieces whose upload failed by then are
    // known when the download starts.
    s_.Disegni->Accoda([this, vp, cs = std::move(cs), tracciamento, modalita, dirNota] {
        bool ok = false;
        try {
            if (tracciamento) {
                ok = ScaricaFileDXFDaServer(cs, pezziInAttesaDxf(app_));
            } else {
                // Each failure is logged where it happens. A drawing whose
                // upload failed is not fetched: the server's copy may be the
                // broken one, the local one is the good one.
                const std::string dir = dirNota.empty() ? OttieniPercorsoCorretto(cs) : dirNota;
                std::vector<std::string> nonInviati;
                const bool inviati = CaricaDisegniSuServer(cs, dir, &nonInviati);
                ok = !dir.empty() && ScaricaDisegniDaServer(cs, dir, nonInviati) && inviati;
            }
        } catch (const std::exception& e) {
            VKSalvaLOGErrori(std::string("Drawings from the server: ") + e.what());
        }
        if (s_.Server.LavoriSuServer)
            s_.Server.LavoriSuServer->SegnaEsito(ok ? 1 : -1);
        if (vp)
            vp->FlashIcon(kIconaServerDxf, ok ? 3 : 2, 0, 0, 3);
        // The lists now hold what arrived.
        if (pagina_.Aperta() && app_.ViewPorta)
            pagina_.Sostituisci(CreaDxfManArea(app_.ViewPorta->Pannelli()->Pnl_Disegno.Area,
                                               CartellaDxfAttuale(app_, s_), modalita, tracciamento));
    });
}

std::optional<fs::path> GestioneDxfMan::FinestraCartellaDxf()
{
    const fs::path attuale = CartellaDxfAttuale(app_, s_);
    return Finestra ? Finestra(attuale) : F_DxfDirectory(attuale);
}

void GestioneDxfMan::AggiornaListaDxf(const std::optional<fs::path>& cartella)
{
    if (cartella && !cartella->empty()) {
        std::string testo = cartella->string();
        if (testo.back() != '/')
            testo += '/';
        s_.Server.DirDXF.set(fs::path(testo));
        if (!IniFile::update(app_.Programma.fileImpostazioni(),
                             [&testo](IniFile& ini) { ini.writeString("Dir", "DirDXF", testo); }))
            VKSalvaLOGErrori("The drawing folder " + testo + " could not be written to the settings");
    }
    // The lists of the folder, possibly a new one.
    if (pagina_.Aperta())
        ricrea();
}

void RegistraDxfMan(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema passo;
    passo.Nome = "DxfManager";
    passo.Posto = PassoCreazione::GraphButton;
    passo.Crea = [&s](TApp& a) {
        s.DxfMan = std::make_unique<GestioneDxfMan>(a, s);
        s.Pagine.ImpostaDxfMan(s.DxfMan.get());
        if (s.LavoriComandi)
            s.LavoriComandi->ImpostaDxfMan(s.DxfMan.get());
    };
    passo.Libera = [&s](TApp&) {
        s.Pagine.ImpostaDxfMan(nullptr);
        if (s.LavoriComandi)
            s.LavoriComandi->ImpostaDxfMan(nullptr);
        // A fetch handed over holds the page: it ends first.
        if (s.Disegni)
            s.Disegni->Attendi();
        s.DxfMan.reset();
    };
    r.Registra(std::move(passo));
}

void CollegaDisegnoDxfMan(TDrawDeps& d, ServiziProgramma& s)
{
    d.Livelli.DisegnaDxfManFV = [&s](TDraw& t) {
        if (GestioneDxfMan* g = s.DxfMan.get())
            g->Pagina().Con([&t](CDxfManArea& a) { DisegnaDxfManFV(t, a); });
    };
}

void CollegaShellDxfMan(ShellHooks& hooks, ServiziProgramma& s)
{
    hooks.InterceptDxfMan = [&s](int x, int y) {
        if (GestioneDxfMan* g = s.DxfMan.get())
            g->Intercept(x, y);
    };
}

void PagineProgramma::MostraDxfManFV()
{
    if (GestioneDxfMan* g = dxfMan_.load())
        g->MostraDxfManFV();
    else
        ServiziPagine::MostraDxfManFV();
}

void PagineProgramma::ChiudiDxfManFV()
{
    if (GestioneDxfMan* g = dxfMan_.load())
        g->ChiudiDxfManFV();
    else
        ServiziPagine::ChiudiDxfManFV();
}

std::string PagineProgramma::DxfManSelezionato()
{
    if (GestioneDxfMan* g = dxfMan_.load())
        return g->DxfManSelezionato();
    return ServiziPagine::DxfManSelezionato();
}

} // namespace velkor
