#include "app/industria40_wiring.h"

#include <memory>
#include <string>
#include <utility>

#include "app/inclinometri_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/gruppi_dispositivi.h"
#include "core/inizializza.h"
#include "core/lavoro.h"
#include "core/program_state.h"
#include "core/servizi_dispositivi.h"
#include "core/messaggio_inquadrato.h"
#include "core/suoni.h"
#include "devices/box_attrezzo40.h"
#include "devices/industria40.h"
#include "devices/industria40_auto.h"
#include "display/immagini.h"
#include "positioning/schede_lan.h"
#include "positioning/geometria_macchina.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/device_names.h"

namespace velkor {
namespace {

// The first of the side's device slots that names an Industry 4.0 device of
// the catalogue, as the slot writes it.
std::string dispositivoUtilizzato(const TApp& a, int tag)
{
    if (!a.Attrezzo)
        return {};
    const auto t = a.Attrezzo->Corrente();
    if (!t)
        return {};
    ContestoEdizione ctx;
    ctx.Lettera = a.Programma.VKLettera;
    ctx.Modalita = a.Programma.VKModalita;
    if (tag == 1) {
        const std::vector<std::string> lista = OttieniDispMacchine(ctx, {"Industria 4.0"});
        return NomeDispositiviInLista(t->DevMacchina, lista);
    }
    const std::vector<std::string> lista = OttieniDispAttrezzature(ctx, t->Attrezzatura, {"Industria 4.0"});
    return NomeDispositiviInLista(t->DevAttrezzatura, lista);
}

std::shared_ptr<TIndustria40Gen> schedeIndustria40(const std::shared_ptr<const ServiziDispositivi>& d)
{
    return d ? d->Industria40Gen : nullptr;
}

} // namespace

std::string DispositivoIndustria40Programma(const TApp& a, int tag)
{
    return dispositivoUtilizzato(a, tag);
}

void CreaIndustria40(TApp& a, ServiziProgramma& s)
{
    TIndustria40::Dipendenze d;
    d.Porte = &PorteUsate();
    d.Lan = &SchedeLan();
    d.GestIncl = s.Inclinometri.GestIncl.get();
    d.Attrezzo = a.Attrezzo.get();
    d.DispositivoUtilizzato = [&a](int tag) { return dispositivoUtilizzato(a, tag); };
    d.FileImpostazioni = a.Programma.fileImpostazioni();
    ProgramState& p = a.Programma;
    Impostazioni& st = a.Settings;
    d.Annota = [&p](const std::string& t) { p.MessaggioAnnotazione.set(t); };
    LavoroCorrente& lavoro = a.Lavoro;
    d.Agganciato = [&lavoro] {
        const auto l = lavoro.Leggi();
        return l && l->Agganciato > 0;
    };
    d.VistaInfo = [&p] { return p.VKViewInfoMode.load(); };
    d.Simulazione = [&st] { return st.SimulScheda.load(); };
    d.Modalita = [&p] { return p.VKModalita; };
    d.ImpostaDisabledTrackM3 = [&p](bool v) { p.DisabledTrackM3.store(v); };
    // The implement's default for this session; the operator's saved
    // setting in VELKOR.INI stays as it is.
    d.ImpostaFaiContFree = [&st](bool v) { st.FaiCont_Free.store(v); };
    // The telemetry upload's switch (Abilitazione(1)).
    d.AbilitaTelemetria = [&s] { AbilitaTelemetria(s, true); };
    auto ind = std::make_shared<TIndustria40>(std::move(d));
    s.Industria40 = ind;
    s.Dispositivi.Modifica([ind](ServiziDispositivi& sd) { sd.Industria40Gen = ind; });
    s.DispositiviComandi.Industria40AzzeraFlusso = [] {
        if (const auto l = schedeIndustria40(serviziDispositivi()))
            l->AzzeraFlussometro();
    };
    s.Server.Industria40Attivo = [] { return Industria40AttivoProgramma(); };
}

void LiberaIndustria40(ServiziProgramma& s)
{
    s.Server.Industria40Attivo = {};
    s.DispositiviComandi.Industria40AzzeraFlusso = {};
    s.Dispositivi.Modifica([](ServiziDispositivi& sd) { sd.Industria40Gen.reset(); });
    s.Industria40.reset();
}

void CreaBoxAttrezzo40(TApp& a, ServiziProgramma& s)
{
    TIndustria40Auto::Dipendenze d;
    d.Leggi = [](std::string_view porta, std::string_view status) {
        return SchedeLan().LetturaDaLan(porta, status);
    };
    d.Scrivi = [](std::string_view porta, std::string_view comando) {
        return SchedeLan().ScritturaSuLan(porta, comando);
    };
    TAttrezzo* attrezzo = a.Attrezzo.get();
    d.Settaggi = [attrezzo] {
        if (attrezzo)
            if (const auto t = attrezzo->Corrente())
                return t->Industria40AutoDev;
        return TIndustria40AutoDev{};
    };
    LavoroCorrente& lavoro = a.Lavoro;
    d.FaseLavorazione = [&lavoro] {
        const auto l = lavoro.Leggi();
        return FaseLavorazione(l.get());
    };
    d.Distanza = [&a] { return DistanzaDallaFilaProgramma(a); };
    d.OraDelGiorno = [] { return OraDelGiornoMs(); };
    d.Click = [] { VKSuona(101); };
    auto automatico = std::make_shared<TIndustria40Auto>(std::move(d));

    TIndBoxAttrezzo40::Dipendenze b;
    b.Ind = s.Industria40.get();
    b.Auto = automatico.get();
    b.Montato = [&a](std::string_view nome) {
        if (!a.Attrezzo)
            return false;
        ContestoEdizione ctx;
        ctx.Lettera = a.Programma.VKLettera;
        ctx.Modalita = a.Programma.VKModalita;
        return DispositivoMontato(*a.Attrezzo, ctx, LatoDispositivo::Attrezzo, kCatIndustria40, nome);
    };
    b.NomeAttrezzo = [attrezzo] {
        if (attrezzo)
            if (const auto t = attrezzo->Corrente())
                return t->Attrezzatura;
        return std::string{};
    };
    auto box = std::make_shared<TIndBoxAttrezzo40>(std::move(b));
    s.Industria40Auto = automatico;
    s.IndBoxAttrezzo40 = box;
    s.Dispositivi.Modifica([automatico, box](ServiziDispositivi& sd) {
        sd.Industria40AutoGen = automatico;
        sd.IndBoxAttrezzo40Gen = box;
    });
}

void LiberaBoxAttrezzo40(ServiziProgramma& s)
{
    s.Dispositivi.Modifica([](ServiziDispositivi& sd) {
        sd.IndBoxAttrezzo40Gen.reset();
        sd.Industria40AutoGen.reset();
    });
    // The profile's worker has ended at the exit's stop; one that missed
    // its deadline is joined here, before the layer it reads goes.
    s.IndBoxAttrezzo40.reset();
    s.Industria40Auto.reset();
}

double DistanzaDallaFilaProgramma(TApp& a)
{
    if (!a.Strumento)
        return 0.0;
    const GnssSnapshot g = a.Strumento->Snapshot();
    const double direzione = DirezioneCorrenteProgramma(a, g);
    const auto l = a.Lavoro.Leggi();
    if (!l)
        return 0.0;
    std::vector<SegmentoFila> passate;
    passate.reserve(l->LFile.size());
    for (const TFile& f : l->LFile)
        passate.push_back({f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord});
    return DistanzaPosTracFila(passate, g.StatoGPS.EstLav, g.StatoGPS.NordLav, direzione);
}

void ScegliPresentazioneIndustria40(TApp& a, ServiziProgramma& s)
{
    if (!s.Industria40 || !Industria40AttivoProgramma())
        return;
    const std::string picture = s.Industria40->Pictures();
    if (picture.empty())
        return;
    TCandidatiPresentazione prima;
    prima.Lettera = a.Programma.VKLettera != 0 ? a.Programma.VKLettera : 'A';
    if (a.Attrezzo)
        if (const auto t = a.Attrezzo->Corrente()) {
            prima.Macchina = t->Macchina;
            prima.Attrezzatura = t->Attrezzatura;
        }
    TCandidatiPresentazione dopo = prima;
    dopo.Industria40Attivo = true;
    dopo.Industria40Picture = picture;
    const auto scelta = ScegliPresentazione(a.Programma.DirPictures, dopo);
    if (!scelta || scelta == ScegliPresentazione(a.Programma.DirPictures, prima))
        return;
    const auto attuali = s.Immagini.load();
    if (auto nuove = ConPresentazione(attuali.get(), *scelta))
        s.Immagini.store(std::move(nuove));
}

bool Industria40AttivoProgramma()
{
    const auto d = serviziDispositivi();
    return d && Industria40Attivo(*d);
}

int SchedeLunghezzaProgramma()
{
    const auto d = serviziDispositivi();
    if (!d || !Industria40Attivo(*d) || !d->Industria40Gen)
        return -1;
    // Boards without section inputs leave the sections to their controller
    // (a tiller's box must not close every section the controller opened).
    const int n = d->Industria40Gen->SezioniLunghezza();
    return n > 1 ? n : -1;
}

bool SchedeSezioneOKProgramma(int n)
{
    const auto l = schedeIndustria40(serviziDispositivi());
    return l && l->SezioneOK(n);
}

std::optional<double> LitriFlussometroProgramma()
{
    const auto d = serviziDispositivi();
    if (!d || !Industria40Attivo(*d) || !d->Industria40Gen)
        return std::nullopt;
    const TIndustria40Gen::Flusso f = d->Industria40Gen->Flussometro();
    if (!f.Attivo)
        return std::nullopt;
    return f.Litri;
}

bool Industria40DefaultAbilitaLineeProgramma()
{
    const auto d = serviziDispositivi();
    return d && Industria40Attivo(*d) && d->Industria40Gen && d->Industria40Gen->DefaultAbilitaLinee();
}

bool Industria40FaiContornoProgramma()
{
    const auto d = serviziDispositivi();
    return d && Industria40Attivo(*d) && d->Industria40Gen && d->Industria40Gen->DefaultFaiContorno();
}

bool AggancioDaBoxProgramma(const TApp& a, const TWork* w)
{
    const auto d = serviziDispositivi();
    if (!d)
        return false;
    const std::int32_t puls = a.Settings.PulsAggancio.load();
    if (w == nullptr)
        return !PulsanteAggancio(*d, puls);
    return AbilitaAggancioDaBox(*d, w, puls, 1);
}

void ContestoIndustria40(ContestoGeometria& c)
{
    const auto d = serviziDispositivi();
    if (!d)
        return;
    c.Industria40ToolAttivo = Industria40ToolAttivo(*d);
    const auto l = d->Industria40Gen;
    if (!l)
        return;
    auto fonte = [&l](std::int32_t tag, bool attiva, FonteInclinazione& f) {
        f.Attiva = attiva;
        if (const auto x = l->InclinazioneX(tag)) {
            f.X.Usa = true;
            f.X.Gradi = x->Gradi;
            f.X.Ok = x->OK;
        }
        if (const auto y = l->InclinazioneY(tag)) {
            f.Y.Usa = true;
            f.Y.Gradi = y->Gradi;
            f.Y.Ok = y->OK;
        }
        f.Attiva = f.Attiva && (f.X.Usa || f.Y.Usa);
    };
    fonte(0, c.Industria40ToolAttivo, c.Industria40Tool);
    fonte(1, Industria40TractorAttivo(*d), c.Industria40Trac);
}

} // namespace velkor
