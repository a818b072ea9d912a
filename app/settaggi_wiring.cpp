/*
 * Keeps the settings page as one object under a mutex and hands the drawing thread immutable
 * copies of it, so a touch can edit the page while a frame is still painting the previous copy.
 * Building starts from values gathered from settings, open job, receivers and devices; touches go
 * the other way, through a set of callbacks that change settings and program objects. Opening,
 * closing and rebuilding also pause the drawing, and the pause is taken before the mutex. The free
 * functions at the end connect the page to the commands, the drawing slot and the two kinds of
 * touch.
 */
#include "app/settaggi_wiring.h"

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <thread>

#include "app/servizi_programma.h"
#include "core/servizi_dispositivi.h"
#include "core/coda_finestre.h"
#include "core/gruppi_dispositivi.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/inizializza.h"
#include "core/job_lock.h"
#include "core/lingue.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/servizi_dispositivi.h"
#include "core/suoni.h"
#include "core/traduzioni.h"
#include "core/valori_derivati.h"
#include "core/view_porta.h"
#include "display/draw_thread.h"
#include "display/settaggi_disegno.h"
#include "devices/qt/info_su_server_dialog.h"
#include "positioning/qt/ntrip_profili_dialog.h"
#include "app/new_job_wiring.h"
#include "core/stato_shell.h"
#include "positioning/qt/riposizionamento_dialog.h"
#include "positioning/ricevitore.h"

namespace velkor {

GestioneSettaggi::GestioneSettaggi(TApp& app, ServiziProgramma& s) : app_(app), s_(s) {}

// Gathers plain values only, so the rows can be built later without going back to the job, the
// receivers or the devices. Parts that do not exist leave their fields at the defaults.
ContestoSettaggi GestioneSettaggi::contesto() const
{
    ContestoSettaggi c;
    const ProgramState& p = app_.Programma;
    const Impostazioni& st = app_.Settings;
    c.VKModalita = p.VKModalita;
    c.DisabledTrackM3 = p.DisabledTrackM3.load();
    c.Lingua = st.Lingua.load();
    std::optional<LavoroLimite> limite;
    // The job is held only inside this block. Without an open job `limite` stays empty, and the
    // limit is then worked out from the settings and the mode alone.
    if (const auto l = app_.Lavoro.Leggi()) {
        c.LavoroAperto = true;
        limite = LavoroLimite{l->Fase, l->FreeSenzaCont};
    }
    c.UseLimitPercArea = UseLimitPercArea(st.LimitPercArea.load(), p.VKModalita, limite, st.FaiCont_Free.load());
    if (app_.Attrezzo && app_.Strumento) {
        // Both flags come from one reading, so they describe the same receiver.
        const RicevitoreCorrente r = RicevitoreCorrente::Leggi(*app_.Attrezzo, *app_.Strumento);
        c.Rtk = r.CurrentGPSIsRTK();
        c.Doppia = r.CurrentGPSUsePreciseDir();
    }
    if (app_.Strumento) {
        const GnssSnapshot g = app_.Strumento->Snapshot();
        c.Gps2Attivo = g.DoppioGPS.Attivo;
        c.Gps3Attivo = g.TriploGPS.Attivo;
    }
    if (const auto d = serviziDispositivi()) {
        // The running check comes first in the condition below, so the seeder is dereferenced only
        // while its thread is active.
        c.ColorePassateDaDispositivo = AbilitaColorePassate(*d);
        // The plot seeder keeps the recording interval it set.
        c.TrialPlotIntervallo = ThreadAttivo(d->DspPandrelGen) &&
                                st.IntervalRecord.load() == d->DspPandrelGen->DefaultIntervalRecord();
    }
    // The function may not be set yet, and calling an empty std::function throws.
    c.Industria40 = s_.Server.Industria40Attivo && s_.Server.Industria40Attivo();
    c.RiposAbilitato = s_.Riposizionamento.Abilitato();
    if (TMountPoint* mp = s_.ClientNtrip.MountPoint.get())
        c.NtripAbilitato = mp->Abilitato();
    c.TelemetriaAbilitata = TelemetriaAbilitata(s_);
    c.WebcamAbilitata = WebcamAbilitata(s_);
    // The area units of the language; their position is the current one.
    c.FormatoArea = app_.Programma.FormatUM.Sup_LoadList2ListString(c.FormatiArea, c.Lingua);
    return c;
}

// The callbacks capture the program objects, not this page's owner. Binding to `app` and `s`
// refers to the objects behind the members, so a window request that runs after this method has
// returned still finds them.
AzioniSettaggi GestioneSettaggi::azioni()
{
    AzioniSettaggi a;
    TApp& app = app_;
    ServiziProgramma& s = s_;
    a.Suona = [](int codice) { VKSuona(codice); };
    // The code is only left in LastPressed. Intercept receives these callbacks while m_ is held,
    // so calling a rebuild or a close directly from one would lock the same mutex twice.
    a.Codice = [&app](int codice) {
        if (app.ViewPorta)
            app.ViewPorta->Buttons.LastPressed.store(codice);
    };
    a.PrecPtDistMin = [&app] { CalcolaPrecPtDistMinProgramma(app); };
    a.PrecDistAggancio = [&app] { VKCalcolaPrecDistAggancio(app.Settings); };
    a.PrecAngStacco = [&app] { VKCalcolaPrecAngStacco(app.Settings); };
    // `posizione` counts in the list of unit codes shown, which is not the unit's own index:
    // position 2 takes the third code, and Sup_Code2Index turns that into the index. A position
    // outside the list keeps the current unit, which is written out all the same.
    a.FormatoArea = [&app](int posizione) {
        CFormati& f = app.Programma.FormatUM;
        const auto codici = f.Sup_TmpStrLst();
        if (posizione >= 0 && static_cast<std::size_t>(posizione) < codici.size())
            f.setSup_ActualIndex(f.Sup_Code2Index(codici[static_cast<std::size_t>(posizione)]));
        f.Sup_WriteSett(app.Programma.fileImpostazioni());
    };
    a.Riposizionamento = [&s](bool si) {
        TRiposizionamento& r = s.Riposizionamento;
        r.setAbilitato(si);
        if (!si)
            r.ImpostaModo(0);
        r.ImportaDati();
        // Read after ImportaDati, so the file receives the value in force once the change is
        // complete. Both keys go into a single update.
        const int attivo = r.Attivo();
        IniFile::update(r.fileImpostazioni(), [si, attivo](IniFile& ini) {
            ini.writeBool("Riposizionamento", "Abilitato", si);
            ini.writeInt("Riposizionamento", "Attivo", attivo);
        });
    };
    a.Ntrip = [&app, &s](bool si) {
        if (TMountPoint* mp = s.ClientNtrip.MountPoint.get())
            mp->Abilitazione(si);
        // The mount point has been switched by now, so channel 0 reopens with the new NTRIP state
        // already set.
        if (app.Settings.DisabilitaBase.load() && s.Canali) {
            s.Canali->VKChiudiComunicazione(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            s.Canali->VKApriComunicazione(0);
        }
    };
    a.Telemetria = [&s](bool si) { AbilitaTelemetria(s, si); };
    a.Webcam = [&s](bool si) { AbilitaWebcam(s, si); };
    // The windows open on the window thread, never from here (a held touch
    // comes from the computation thread).
    a.ApriFinestra = [&app, &s](std::string_view codice) {
        // A code that matches no branch, or whose objects do not exist, opens nothing.
        if (codice == "RIPOSIZIONAMENTO" && app.Strumento) {
            (void)codaFinestre().Richiedi<int>([&app, &s] {
                return F_Riposizionamento(s.Riposizionamento, *app.Strumento, app.Settings, s.Datum.get());
            });
        } else if (codice == "MOUNTPOINT" && s.ClientNtrip.MountPoint && s.ClientNtrip.Credenziali) {
            (void)codaFinestre().Richiedi<int>([&app, &s] {
                // Tested again because the request runs later, on the window thread; the test
                // above only held when it was queued.
                if (!s.ClientNtrip.MountPoint || !s.ClientNtrip.Credenziali)
                    return 0;
                return F_MountPointFinestra(*s.ClientNtrip.MountPoint, app.Programma.DirDrv / "MOUNTPOINT.INF",
                                            *s.ClientNtrip.Credenziali);
            });
        } else if (codice == "INFOSUSERVER" && s.Telemetria.InfoSuServer) {
            (void)codaFinestre().Richiedi<int>([&app, &s] {
                TInfoSuServer* t = s.Telemetria.InfoSuServer.get();
                if (!t)
                    return 0;
                return F_InfoSuServerFinestra(
                    TFinInfoSuServerFinestra(t->Impostazioni(), statoShell().IdTerminale.get()),
                    [&app, &s](const ImpostazioniInfoSuServer& imp) { SalvaImpostazioniTelemetria(app, s, imp); },
                    [&app] { MostraTastieraProgramma(app.Settings); });
            });
        }
    };
    return a;
}

// The caller must hold m_. The page is copied whole, and a frame that already took the older copy
// keeps it alive until it has finished with it.
void GestioneSettaggi::pubblicaLocked()
{
    vista_ = pagina_ ? std::make_shared<const CSettaggi>(*pagina_) : nullptr;
}

void GestioneSettaggi::MostraSettaggiGenVF()
{
    if (!app_.ViewPorta)
        return;
    // Read before the drawing pauses: the job's lock is the pause's.
    const ContestoSettaggi c = contesto();
    // Pause first, then m_, wherever both are held. The drawing thread locks m_ in Vista(), so
    // pausing it with m_ already taken could leave the two waiting for each other.
    DrawPause pausa(app_.Lavoro.Lock());
    std::lock_guard lock(m_);
    pagina_ = std::make_unique<CSettaggi>();
    app_.ViewPorta->FormVirtual.store(kPaginaSettaggi);
    app_.ViewPorta->Buttons.Clear();
    CreaRigheSettaggi(*pagina_, app_.Settings, c);
    // The rectangles are laid out over rows that must already exist, so this follows
    // CreaRigheSettaggi.
    pagina_->CreaRettangoli(app_.ViewPorta->Pannelli()->Pnl_Disegno.Area);
    pubblicaLocked();
}

void GestioneSettaggi::ChiudiSettaggiGenVF()
{
    if (app_.ViewPorta) {
        DrawPause pausa(app_.Lavoro.Lock());
        std::lock_guard lock(m_);
        pagina_.reset();
        vista_.reset();
        app_.ViewPorta->FormVirtual.store(kPaginaMappa);
        app_.ViewPorta->Buttons.Clear();
    }
    // Done after the pause and the lock are released, and also when there is no view.
    Impostazioni& st = app_.Settings;
    ImpostaColorePassataProgramma(app_.Programma, st.StrColor.load());
    VKCalcolaPrecDistAggancio(st);
    VKCalcolaPrecAngStacco(st);
    CalcolaPrecPtDistMinProgramma(app_);
}

void GestioneSettaggi::RicostruisciSettaggi()
{
    if (!app_.ViewPorta)
        return;
    const ContestoSettaggi c = contesto();
    DrawPause pausa(app_.Lavoro.Lock());
    std::lock_guard lock(m_);
    // The page can only be tested under the lock; if it is closed, the rebuild must not open it
    // again.
    if (!pagina_)
        return;
    const int primo = pagina_->FirstVisible;
    auto nuova = std::make_unique<CSettaggi>();
    CreaRigheSettaggi(*nuova, app_.Settings, c);
    nuova->CreaRettangoli(app_.ViewPorta->Pannelli()->Pnl_Disegno.Area);
    nuova->FirstVisible = primo;
    nuova->OrigY = primo * nuova->HLinea;
    pagina_ = std::move(nuova);
    pubblicaLocked();
}

void GestioneSettaggi::GS_ChangeLan()
{
    VKSuona(101);
    Impostazioni& st = app_.Settings;
    std::string scelta;
    {
        // The choice is copied out and m_ released before the pause below, which keeps the
        // pause-then-mutex order.
        std::lock_guard lock(m_);
        if (!pagina_)
            return;
        scelta = pagina_->NewLan;
    }
    {
        // Drawing stays paused while the language index and the translations change, so no frame
        // mixes the two languages.
        DrawPause pausa(app_.Lavoro.Lock());
        const int attuale = st.Lingua.load();
        // The range test guards the list access: an index of -1 or past the end counts as
        // different without reading the list.
        const bool diversa = attuale < 0 || static_cast<std::size_t>(attuale) >= kNumeroLingue ||
                             ListaLingue()[static_cast<std::size_t>(attuale)].Nome != scelta;
        const int nuova = IndiceLingua(scelta);
        // A name that IndiceLingua does not find gives a negative index and keeps the current
        // language; the page is rebuilt anyway.
        if (diversa && nuova >= 0) {
            st.scrivi(&Impostazioni::Lingua, nuova);
            ListaTraduzioni().CaricaFileTraduzioni(FileTraduzioni(app_.Programma), nuova);
        }
    }
    // Rebuilt in the new language at the same place.
    RicostruisciSettaggi();
    if (LinguaSoloUnicode(st.Lingua.load()))
        IniFile::update(st.file(), [](IniFile& ini) { ini.setEncoding(platform::TextEncoding::Utf16LE); });
}

// The point is stored in the page because ToccoTenuto has no coordinates of its own. Multiplier 0
// tells this first touch from the repeats, which pass 1 or 10.
void GestioneSettaggi::Tocco(int x, int y)
{
    AzioniSettaggi a = azioni();
    std::lock_guard lock(m_);
    if (!pagina_)
        return;
    pagina_->ApriFinestra = true;
    pagina_->MouseX = x;
    pagina_->MouseY = y;
    pagina_->Multiplier = 0;
    pagina_->Intercept(x, y, app_.Settings, a);
    pubblicaLocked();
}

// Repeats act on the point of the last touch down. ApriFinestra is left as it stands; only Tocco
// sets it here.
void GestioneSettaggi::ToccoTenuto(int moltiplicatore)
{
    AzioniSettaggi a = azioni();
    std::lock_guard lock(m_);
    if (!pagina_)
        return;
    pagina_->Multiplier = moltiplicatore;
    pagina_->Intercept(pagina_->MouseX, pagina_->MouseY, app_.Settings, a);
    pubblicaLocked();
}

// Only the pointer is copied under the lock, so drawing from the result does not hold up touches.
std::shared_ptr<const CSettaggi> GestioneSettaggi::Vista() const
{
    std::lock_guard lock(m_);
    return vista_;
}

// An existing owner is kept, so a second call does not lose an open page.
void CollegaSettaggi(TApp& app, ServiziProgramma& s)
{
    if (!s.Settaggi)
        s.Settaggi = std::make_unique<GestioneSettaggi>(app, s);
    s.Pagine.ImpostaSettaggi(s.Settaggi.get());
}

void CollegaDisegnoSettaggi(TDrawDeps& d, TApp& app, ServiziProgramma& s)
{
    // The two-line cuts of the captions, kept between frames (drawing thread
    // only): a caption and its box width give the same cut until the
    // language changes the caption.
    using Tagli = std::map<std::pair<std::string, int>, std::pair<std::string, std::string>>;
    // Shared because copying a std::function copies its captures: all copies of `taglio` must use
    // one map. Each call of this function makes a new one.
    auto tagli = std::make_shared<Tagli>();
    TaglioInCache taglio = [tagli](const std::string& testo, double larghezza,
                                   const std::function<double(std::string_view)>& misura) {
        // The width is cut to a whole number, so 120.2 and 120.9 share one entry.
        const auto chiave = std::pair{testo, static_cast<int>(larghezza)};
        if (const auto it = tagli->find(chiave); it != tagli->end())
            return it->second;
        // Tested before inserting, so the map can reach 513 entries; the next miss empties it and
        // starts again with one. Captions of a former language go this way too.
        if (tagli->size() > 512)
            tagli->clear();
        return tagli->emplace(chiave, TagliaParola(testo, larghezza, misura)).first->second;
    };
    // The owner is looked up at each frame, and `vista` keeps its copy alive for the whole drawing
    // even if the page closes meanwhile.
    d.Livelli.DisegnaSettaggiGenFV = [&app, &s, immagini = d.Immagini, taglio](TDraw& t) {
        GestioneSettaggi* g = s.Settaggi.get();
        const auto vista = g != nullptr ? g->Vista() : nullptr;
        if (!vista || !app.ViewPorta)
            return;
        DisegnaSettaggiGenFV(t, *vista, immagini.get(), app.ViewPorta->CombineColor.load(), taglio);
    };
}

void CollegaShellSettaggi(ShellHooks& hooks, ServiziProgramma& s)
{
    hooks.InterceptSettaggi = [&s](int x, int y) {
        if (GestioneSettaggi* g = s.Settaggi.get())
            g->Tocco(x, y);
    };
}

void InterceptToccoProgramma(ServiziProgramma& s, int pagina, int moltiplicatore)
{
    if (pagina == kPaginaDxfManager) {
        if (GestioneDxfMan* g = s.DxfMan.get())
            g->ToccoTenuto();
        return;
    }
    if (pagina != kPaginaSettaggi)
        return;
    if (GestioneSettaggi* g = s.Settaggi.get())
        g->ToccoTenuto(moltiplicatore);
}

} // namespace velkor
