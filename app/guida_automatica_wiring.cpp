/*
 * Ties the autosteer manager to the rest of the program. The system step builds the manager from
 * the tool, the GNSS instrument, the job and a set of callbacks, then publishes hooks for the tool
 * window's restart, the device slots and the commands. The map, the tractor drawing and the
 * machine geometry read its state through small functions that accept a missing manager. The
 * simulated wheel can exist before the manager and after it, so it looks the manager up at each
 * call.
 */
#include "app/guida_automatica_wiring.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/inizializza.h"
#include "core/messaggio_inquadrato.h"
#include "core/program_state.h"
#include "core/stringhe.h"
#include "core/suoni.h"
#include "core/view_porta.h"
#include "display/scena_mappa.h"
#include "display/trattore.h"
#include "guidance/fin_guida_auto.h"
#include "guidance/qt/guida_auto_dialog.h"
#include "positioning/geometria_macchina.h"
#include "positioning/liste_porte.h"
#include "positioning/ricevitore.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"
#include "tools/tool_file.h"

namespace velkor {

namespace {

// Gives the form in which two device names are compared: blanks trimmed, canonical name, upper
// case. For a six-character name of two blanks, three letters and one blank, a stops at 2 and b at
// 5, so substr takes the three letters. A name made of blanks ends with a equal to b and passes on
// an empty text.
std::string nomeNeutroGuida(std::string_view nome)
{
    std::size_t a = 0;
    std::size_t b = nome.size();
    // The cast is needed because std::isspace is undefined for a negative char, which accented
    // letters can give.
    while (a < b && std::isspace(static_cast<unsigned char>(nome[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(nome[b - 1])))
        --b;
    return Upper(NomeDispositivoCanonico(nome.substr(a, b - a)));
}

bool guidaPresente(TApp& a)
{
    if (!a.Attrezzo)
        return false;
    // The edition's letter and mode go into the question along with the tool, so the answer is not
    // a matter of the slot's name alone.
    ContestoEdizione ctx;
    ctx.Lettera = a.Programma.VKLettera;
    ctx.Modalita = a.Programma.VKModalita;
    return DispositivoMontato(*a.Attrezzo, ctx, LatoDispositivo::Trattore, kCatGuidaAuto, NomeGuidaAutomatica());
}

// The wheel the operator turns on the map while the simulator runs.
class VolanteSimulato final : public SimulatoreVolante {
public:
    VolanteSimulato(TApp& app, ServiziProgramma& s) : app_(app), s_(s) {}
    // True while the manager's thread runs in simulator mode; a manager that is stopped does not
    // count.
    bool InSimulazione() const override
    {
        const TGuidaAutomaticaGen* g = s_.GuidaAutomatica.Gen.get();
        return g && g->ThreadAttivo() && g->Stato().ModSimulator;
    }
    // The centre of the drawing panel: with Left 100 and Width 800 the result is 500.
    int PosX() const override { return area().Left + area().Width() / 2; }
    int PosY() const override { return area().Top + area().Height() / 2; }
    // A third of the shorter side, so the wheel fits whichever way the panel is turned: 800 by 480
    // gives 160.
    int Raggio() const override { return std::min(area().Width(), area().Height()) / 3; }
    void Raddrizza() override
    {
        if (auto* g = s_.GuidaAutomatica.Gen.get())
            g->ImpostaPosVolante(VolanteDritto(dev()));
    }
    // The manager keeps the wheel as a position, not as an angle. The conversion depends on the
    // device settings, so this method and ImpostaAngolo both go through dev(). Without a manager
    // the wheel reads as 0.
    double Angolo() const override
    {
        const TGuidaAutomaticaGen* g = s_.GuidaAutomatica.Gen.get();
        return g ? VolanteToAngolo(g->PosVolante(), dev()) : 0.0;
    }
    void ImpostaAngolo(double radianti) override
    {
        if (auto* g = s_.GuidaAutomatica.Gen.get())
            g->ImpostaPosVolante(AngoloToVolante(radianti, dev()));
    }

private:
    TRect area() const
    {
        if (!app_.ViewPorta)
            return {};
        return app_.ViewPorta->Pannelli()->Pnl_Disegno.Area;
    }
    // Read from the current tool at each call, so changed settings count from the next touch. With
    // no tool or no current configuration, default settings are used.
    TGuidaAutomaticaDev dev() const
    {
        const auto cfg = app_.Attrezzo ? app_.Attrezzo->Corrente() : nullptr;
        return cfg ? cfg->GuidaAutomaticaDev : TGuidaAutomaticaDev{};
    }
    TApp& app_;
    ServiziProgramma& s_;
};

// The disengage messages: their codes in the translation table, with the
// English texts registered by Trad_LoadGuidaAutomatica.
struct TestoDisinserimento {
    CausaDisinserimento Causa;
    const char* Codice;
    const char* Inglese;
};
// One table serves both the registration of the texts and their lookup, so a new cause needs a row
// here; without one, TestoDisinserimentoGuida returns an empty text.
constexpr TestoDisinserimento kTestiDisinserimento[] = {
    {CausaDisinserimento::Posizione, "StrAutosteerOffNoRTKFix", "Autosteer off: no RTK fixed position"},
    {CausaDisinserimento::Sensore, "StrAutosteerOffNoSensor", "Autosteer off: no reading of the angle sensor"},
    {CausaDisinserimento::Porta, "StrAutosteerOffNoMotorPort", "Autosteer off: motor port not available"},
    {CausaDisinserimento::Motore, "StrAutosteerOffMotorFailed", "Autosteer off: motor command failed"},
    {CausaDisinserimento::TestInMoto, "StrMotorTestRefusedMoving", "Motor test refused: the machine is moving"},
};

} // namespace

std::string TestoDisinserimentoGuida(CausaDisinserimento c)
{
    for (const TestoDisinserimento& t : kTestiDisinserimento)
        if (t.Causa == c)
            return Trad_Fai(t.Codice);
    return {};
}

void Trad_LoadGuidaAutomatica(Traduzioni& t)
{
    for (const TestoDisinserimento& x : kTestiDisinserimento)
        t.Trad_AddVoice(x.Codice, x.Inglese);
    // The warning window's two answers.
    t.Trad_AddVoice("StrAdviseAccept", "Accept");
    t.Trad_AddVoice("StrAdviseReject", "Reject");
}

void RegistraGuidaAutomatica(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "GuidaAuto";
    p.Posto = PassoCreazione::GuidaAutomaticaGen;
    p.Crea = [&s](TApp& a) {
        GuidaAutoRegistraTesti();
        // Without a tool or an instrument Gen stays null and no hook below is set. The later
        // phases of this step test Gen for that reason.
        if (!a.Attrezzo || !a.Strumento)
            return;
        TGuidaAutomaticaGen::Dipendenze d;
        d.Porte = &PorteUsate();
        d.Attrezzo = a.Attrezzo.get();
        d.Gnss = a.Strumento.get();
        d.Lavoro = &a.Lavoro;
        d.Programma = &a.Programma;
        d.GestIncl = s.Inclinometri.GestIncl.get();
        d.Orologio = &platform::systemClock();
        // Asked again at each call, so a device added to or removed from the tool is noticed
        // without making the manager again.
        d.Presente = [&a] { return guidaPresente(a); };
        d.RicevitoreRTK = [&a] {
            // The pointers are tested again because this runs long after the check at creation.
            return a.Attrezzo && a.Strumento &&
                   RicevitoreCorrente::Leggi(*a.Attrezzo, *a.Strumento).CurrentGPSIsRTK();
        };
        d.PosizioneAttrezzo = [&a, &s] { return PosizioneSuAttrezzo(ContestoGeometriaProgramma(a, s)); };
        d.DistAsseSterzo = [&a, &s] { return Dist_AsseSterzo(ContestoGeometriaProgramma(a, s)); };
        // The callbacks keep this raw pointer, so the view must outlive the manager. If there is
        // no view now, they never get one.
        TViewPorta* vista = a.ViewPorta.get();
        d.Messaggio = [vista](const std::string& testo) {
            MessaggioInquadratoBox& m = MessaggioInquadrato();
            // An empty text is the request to take the frame off the screen.
            if (testo.empty()) {
                m.VKMessageStop();
                return;
            }
            m.VKMessageFont("COURIER NEW", 20, true);
            // The fixed colour stands in when there is no view to supply its own.
            const Colore fondo = vista ? vista->Colori().ColWindowNero : 0xC6EBF7;
            m.VKMessageRect(testo, 160, 80, 0, 0, 100, false, false, true, 0x000000, fondo);
        };
        d.Avviso = [vista](CausaDisinserimento c) {
            // The sound does not depend on the view, so a disengagement is heard even when no
            // message can be shown.
            VKSuona(201);
            if (vista)
                vista->FlashMsg(TestoDisinserimentoGuida(c), 0, 3);
        };
        s.GuidaAutomatica.Gen = std::make_unique<TGuidaAutomaticaGen>(std::move(d));
        // Returns what Commuta gives, or 0 when there is no manager to switch.
        s.DispositiviComandi.Autosterzo = [&s] {
            return s.GuidaAutomatica.Gen ? s.GuidaAutomatica.Gen->Commuta() : 0;
        };
        // The tool window's restart: stopped before every other device and
        // started after them.
        // The stop is the thread's own: it joins the worker, which sends the
        // motor's stop frame when it was steering and leaves the autosteer
        // disengaged, so a restart never resumes steering by itself.
        s.FinestreAttrezzo.FermaGuidaAuto = [&s] {
            if (s.GuidaAutomatica.Gen)
                s.GuidaAutomatica.Gen->DisattThread();
        };
        s.FinestreAttrezzo.AvviaGuidaAuto = [&s] {
            if (s.GuidaAutomatica.Gen)
                s.GuidaAutomatica.Gen->AttivaThread();
        };
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::GuidaAuto, [&s] { return GuidaAutomaticaAttiva(s); });
        // Its window opens on the window timer, as from the map.
        s.Famiglie.RegistraFinestra(FinestraDispositivo::GuidaAuto,
                                    [&a](QWidget*) { a.Programma.FinestraGuidaAuto.store(true); });
    };
    p.Ordine = OrdineAvvio::GuidaAutomatica;
    p.Avvia = [&s](TApp&) {
        if (s.GuidaAutomatica.Gen)
            s.GuidaAutomatica.Gen->AttivaThread();
    };
    // The settings upload at exit, while the autosteer runs.
    p.PrimaDellArresto = [&s](TApp& a) {
        // This has to run before the stop: once the thread has ended the test is false and nothing
        // would be uploaded.
        if (GuidaAutomaticaAttiva(s))
            CaricaPezzoInfSuServerProgramma(a, s);
    };
    p.SegnalaArresto = [&s](TApp&) {
        if (s.GuidaAutomatica.Gen)
            s.GuidaAutomatica.Gen->SegnalaArresto();
    };
    p.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        return !s.GuidaAutomatica.Gen || s.GuidaAutomatica.Gen->AttendiArresto(scadenza);
    };
    p.Libera = [&s](TApp&) {
        // The hooks are withdrawn first and the manager destroyed last. The simulated wheel is
        // left alone, since the shell holds its pointer; from then on it finds no manager.
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::GuidaAuto, {});
        s.Famiglie.RegistraFinestra(FinestraDispositivo::GuidaAuto, {});
        s.DispositiviComandi.Autosterzo = {};
        s.FinestreAttrezzo.FermaGuidaAuto = {};
        s.FinestreAttrezzo.AvviaGuidaAuto = {};
        s.GuidaAutomatica.Gen.reset();
    };
    r.Registra(std::move(p));
}

bool GuidaAutomaticaAttiva(const ServiziProgramma& s)
{
    return s.GuidaAutomatica.Gen && s.GuidaAutomatica.Gen->ThreadAttivo();
}

std::optional<double> DistanzaAutosterzoProgramma(const ServiziProgramma& s)
{
    // The thread is not tested here; with a manager present, DistanzaBarra decides whether there
    // is a value.
    return s.GuidaAutomatica.Gen ? s.GuidaAutomatica.Gen->DistanzaBarra() : std::nullopt;
}

void ContestoGuidaAutomatica(ContestoGeometria& c, const ServiziProgramma& s)
{
    const TGuidaAutomaticaGen* g = s.GuidaAutomatica.Gen.get();
    if (!g || !g->ThreadAttivo())
        return;
    // Set even when the bubble is not in use, so the geometry can tell a running autosteer from
    // one that also supplies inclination.
    c.AutosterzoThreadAttivo = true;
    if (!g->InclinazioneBolla())
        return;
    // One copy of the state serves both axes, so X and Y belong to the same moment.
    const StatoGuida st = g->Stato();
    c.AutosterzoBolla.Attiva = true;
    c.AutosterzoBolla.X = {st.UsaBollaDX, st.GradiDX, st.InclinOKDX};
    c.AutosterzoBolla.Y = {st.UsaBollaDY, st.GradiDY, st.InclinOKDY};
}

std::optional<DatiVolante> VolanteScena(const TApp& app, const ServiziProgramma& s)
{
    const TGuidaAutomaticaGen* g = s.GuidaAutomatica.Gen.get();
    if (!g || !g->ThreadAttivo() || !s.GuidaAutomatica.Volante)
        return std::nullopt;
    (void)app;
    const StatoGuida st = g->Stato();
    DatiVolante v;
    // Centre and radius come from the same object the shell uses for touches, so the wheel is
    // drawn where it can be turned.
    v.PosXVolante = s.GuidaAutomatica.Volante->PosX();
    v.PosYVolante = s.GuidaAutomatica.Volante->PosY();
    v.RaggioVolante = s.GuidaAutomatica.Volante->Raggio();
    v.AngRuota = st.AngRuota;
    v.ControSterzata = st.Comando.ControSterzata;
    return v;
}

void DatiTrattoreGuida(DatiTrattore& t, const ServiziProgramma& s)
{
    const TGuidaAutomaticaGen* g = s.GuidaAutomatica.Gen.get();
    // With the thread stopped, t keeps the values the caller gave it.
    if (!g || !g->ThreadAttivo())
        return;
    t.AutosteerAttivo = true;
    t.AngRuotaGuida = g->Stato().AngRuota;
}

void RifiutaAvvertenzeGuida(TApp& app, ServiziProgramma& s)
{
    // Comes before the tool check, so a refusal stops the autosteer even when no tool is loaded.
    if (s.GuidaAutomatica.Gen)
        s.GuidaAutomatica.Gen->DisattThread();
    if (!app.Attrezzo)
        return;
    const std::string nome = nomeNeutroGuida(NomeGuidaAutomatica());
    app.Attrezzo->ModificaCorrente([&nome](TDatiAttrezzo& t) {
        // The slot is emptied, not erased, so the other devices keep their index. The search ends
        // at the first match.
        for (std::string& slot : t.DevMacchina)
            if (nomeNeutroGuida(slot) == nome) {
                slot.clear();
                break;
            }
    });
}

void ApriFinestraGuidaAutomatica(TApp& app, ServiziProgramma& s, bool DaGrafica, QWidget* parent)
{
    if (!app.Attrezzo || !s.GuidaAutomatica.Gen)
        return;
    SorgentePorte porte;
    IniFile ini;
    if (ini.load(app.Programma.fileImpostazioni()))
        porte.config = LeggiConfigPorte(ini);
    F_SetGuidaAuto(*app.Attrezzo, *s.GuidaAutomatica.Gen, std::move(porte), parent);
    std::string errore;
    // The save stands after the &&, so with DaGrafica false nothing is written here. A failed save
    // is logged and the edited tool stays in memory.
    if (DaGrafica && !ToolFileSaveList(app.Programma.DirDrv, *app.Attrezzo, &errore))
        VKSalvaLOGErrori("F_SetGuidaAuto: " + errore);
}

void CollegaShellGuidaAutomatica(ShellHooks& hooks, TApp& app, ServiziProgramma& s)
{
    hooks.F_SetGuidaAuto = [&app, &s] { ApriFinestraGuidaAutomatica(app, s, true); };
    // Made here, before the creations: the shell keeps the pointer; it asks
    // the manager (when there is one) at each touch.
    if (!s.GuidaAutomatica.Volante)
        s.GuidaAutomatica.Volante = std::make_unique<VolanteSimulato>(app, s);
    // A second call reuses the existing wheel, so a pointer handed out earlier stays valid.
    hooks.Volante = s.GuidaAutomatica.Volante.get();
    hooks.AvvertenzeRifiutate = [&app, &s] { RifiutaAvvertenzeGuida(app, s); };
}

} // namespace velkor
