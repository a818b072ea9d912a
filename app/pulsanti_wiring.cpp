#include "app/pulsanti_wiring.h"
#include "app/profili_industria40_wiring.h"
#include "app/industria40_wiring.h"
#include "app/pandrel_wiring.h"
#include "devices/profili_industria40.h"
#include "tools/gestione_sezioni.h"

#include <atomic>
#include <string_view>

#include "app/modo_pianta_pali_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/impostazioni.h"
#include "core/job_lock.h"
#include "core/program_state.h"
#include "core/servizi_dispositivi.h"
#include "core/stato_shell.h"
#include "positioning/geometria_macchina.h"
#include "positioning/ricevitore.h"
#include "tools/device_names.h"

namespace velkor {

namespace {

constexpr std::uint32_t kSilenzioMs = 2000;

// The job as the frame sees it: read under the frame's shared hold when the
// calling thread has it, under a hold of its own otherwise.
template <class F>
void conLavoro(TApp& app, F&& f)
{
    if (app.Lavoro.Lock().HeldByMe()) {
        if (const auto w = app.Lavoro.Work())
            f(static_cast<const TWork&>(*w));
        return;
    }
    if (auto l = app.Lavoro.Leggi())
        f(*l);
}

bool recente(platform::Tick ultimo, platform::Tick adesso)
{
    return ultimo != 0 && platform::ticksBetween(ultimo, adesso) < kSilenzioMs;
}

// The device families a slot name can belong to, by the lists of the
// current tool; matched once per published tool list.
using Famiglia = FamigliaDispositivi;

struct CacheSlot {
    std::shared_ptr<const TAttrezzo::Lista> lista;
    std::array<std::string, 2> trattore;
    std::array<std::string, 4> attrezzo;
    std::array<Famiglia, 2> famTrattore{};
    std::array<Famiglia, 4> famAttrezzo{};
};

void aggiornaCache(CacheSlot& c, TApp& app)
{
    if (!app.Attrezzo)
        return;
    auto lista = app.Attrezzo->Stato();
    if (lista == c.lista)
        return;
    c = CacheSlot{};
    c.lista = lista;
    const auto t = lista ? lista->Corrente() : nullptr;
    if (!t)
        return;
    ContestoEdizione ctx;
    ctx.Lettera = app.Programma.VKLettera;
    ctx.Modalita = app.Programma.VKModalita;
    ctx.PiantaPaliPassate = 1;
    const std::pair<std::string_view, Famiglia> trattore[] = {{"Industria 4.0", Famiglia::Industria40Trattore},
                                                               {"GuidaAuto", Famiglia::GuidaAuto}};
    const std::pair<std::string_view, Famiglia> attrezzo[] = {
        {"PiantaPali", Famiglia::PiantaPali},       {"Dispositivi 1", Famiglia::Dispositivi1},
        {"Dispositivi 2", Famiglia::Dispositivi2},  {"Dispositivi PP", Famiglia::DispositiviPP},
        {"Industria 4.0", Famiglia::Industria40Attrezzo}, {"Inclinometro", Famiglia::Inclinometro},
        {"Sezioni", Famiglia::Sezioni}};
    for (std::size_t i = 0; i < 2; ++i) {
        c.trattore[i] = t->DevMacchina[i];
        if (c.trattore[i].empty())
            continue;
        for (const auto& [cat, fam] : trattore)
            if (NomeDispositivoInLista(c.trattore[i], OttieniDispMacchine(ctx, {cat})))
                c.famTrattore[i] = fam; // a later match decides
    }
    for (std::size_t i = 0; i < 4; ++i) {
        c.attrezzo[i] = t->DevAttrezzatura[i];
        if (c.attrezzo[i].empty())
            continue;
        for (const auto& [cat, fam] : attrezzo)
            if (NomeDispositivoInLista(c.attrezzo[i], OttieniDispAttrezzature(ctx, t->Attrezzatura, {cat})))
                c.famAttrezzo[i] = fam;
    }
}

// Whether the family's device is fitted and runs, as its own step answers
// it (a family not in the program answers "not fitted": the slot shows
// "there, not running").
bool famigliaAttiva(Famiglia f, const ServiziProgramma& s) { return s.Famiglie.Attiva(f); }

void slotDispositivi(DatiInfo& d, TApp& app, const ServiziProgramma& s, CacheSlot& c)
{
    aggiornaCache(c, app);
    for (std::size_t i = 0; i < 2; ++i)
        d.SlotTrattore[i] = c.trattore[i].empty() ? 0 : famigliaAttiva(c.famTrattore[i], s) ? 2 : 1;
    for (std::size_t i = 0; i < 4; ++i)
        d.SlotAttrezzo[i] = c.attrezzo[i].empty() ? 0 : famigliaAttiva(c.famAttrezzo[i], s) ? 2 : 1;
}

DatiInfo datiInfo(TApp& app, const ServiziProgramma& s, platform::Tick adesso, CacheSlot& cache)
{
    DatiInfo d;
    // The demo cell: the operator sees that a replay runs (and nothing is
    // saved), and its speed.
    d.DemoAttiva = s.Demo.Attivo.load() > 0;
    d.VelocitaDemo = s.Demo.Velocita.load();
    const ProgramState& p = app.Programma;
    d.Pagina = app.ViewPorta ? app.ViewPorta->FormVirtual.load() : kPaginaMappa;
    d.VKModalita = p.VKModalita;
    d.ViewInfoMode = p.VKViewInfoMode.load();
    d.Annotazione = p.MessaggioAnnotazione.get();
    d.TestoPandrel = TestoInfoPandrel();
    // The texts over the map give way to the dosing bar.
    d.ModDosaggio = s.GestioneSezioni && s.GestioneSezioni->ThreadAttivo() && s.GestioneSezioni->ModDosaggio();
    d.OffSetLarg = app.Settings.OffSetLarg.load();
    if (const auto u = p.FormatUM.unitaCorrente(); u && u->FattMolt > 0.0) {
        d.Simbolo = u->Simbolo;
        d.FattMolt = u->FattMolt;
    }
    if (app.Strumento) {
        if (app.Attrezzo)
            d.Ricevitore = RicevitoreCorrente::Leggi(*app.Attrezzo, *app.Strumento);
        const GnssSnapshot g = app.Strumento->Snapshot();
        d.Vivo = recente(g.ChkCom1_LastValidMessage, adesso);
        d.Speed = g.StatoGPS.Speed;
        d.SatUsati = g.SatUsati;
        d.SatVisibili = g.SatVisibili;
        d.RMSLat = g.Precisione.RMSLat;
        d.RMSLon = g.Precisione.RMSLon;
        d.NavValid = g.Precisione.NavValid;
        d.IsFixed = g.Precisione.IsFixed;
        d.ContaKM = g.StatoGPS.ContaKM;
        d.TipoDbl = TipoDbl2Str(g.AlignNov, g.HeadingU);
        auto antenna = [&](const TDoppiaAnt& a, platform::Tick ultimo) {
            AntennaInfo i;
            i.Attiva = a.Attivo;
            i.RMSLat = a.RMSLat;
            i.RMSLon = a.RMSLon;
            i.NavValid = a.NavValid;
            i.IsFixed = a.IsFixed;
            i.Preciso = a.Preciso;
            i.Dislivello = a.Dislivello;
            i.Vivo = recente(ultimo, adesso);
            return i;
        };
        d.Doppio = antenna(g.DoppioGPS, g.ChkCom2_LastValidMessage);
        d.Triplo = antenna(g.TriploGPS, g.ChkCom3_LastValidMessage);
        InclinazioniInfoDa(app, s, d);
    }
    conLavoro(app, [&d](const TWork& w) {
        d.Lavoro = true;
        d.Modalita = w.Modalita;
        d.SubModalita = w.SubModalita;
        d.Fase = w.Fase;
        d.FileFatte = w.FileFatte;
        d.NumeroFile = static_cast<int>(w.LFile.size());
        d.NumeroContorni = static_cast<int>(w.LPassateCont.size());
        d.FreeSenzaCont = w.FreeSenzaCont;
        d.DistFatta = w.DistFatta.load();
        d.Perimetro = w.Perimetro;
        d.Area = w.Area;
        d.AreaFatta = w.AreaFatta.load();
        d.LargMax = w.Campitor.LargMax;
        d.TipoMat = w.TipoMat;
        d.PaliFatti = w.PaliFatti;
        d.OffSetDist = w.OffSetDist;
    });
    if (const auto sd = serviziDispositivi()) {
        d.CaterpillarAttivo = ThreadAttivo(sd->DspCaterpillarGen);
        d.ControlloSemiAttivo = ThreadAttivo(sd->DspControlloSemiGen);
        d.MappeResaAttivo = ThreadAttivo(sd->DspMappeDiResaMietitrebbiaGen);
        d.Industria40Automatico = sd->Industria40AutoGen && sd->Industria40AutoGen->AutomaticoAttivo();
        d.RaccogliFruttaAttivo = ThreadAttivo(sd->IndRaccogliFruttaGen);
    }
    // The fruit picker's cart cells (app/profili_industria40_wiring.h).
    if (const auto carrello = CelleRaccogliFruttaProgramma()) {
        d.Carrello.Fase = carrello->Fase;
        d.Carrello.Tara = carrello->Tara;
        d.Carrello.Lordo = carrello->Lordo;
        d.Carrello.Netto = carrello->Netto;
        d.Carrello.Kili = carrello->Kili;
        d.Carrello.PuntiSuKili = carrello->PuntiSuKili;
    }
    d.LitriFlussometro = LitriFlussometroProgramma();
    if (app.GraphButton)
        d.BarraDomandaVisibile = app.GraphButton->Visible();
    // The GNSS channels: 0 reader not running, 2 port open, 1 running on a
    // port that is gone. The port's state is the channel's own atomic: the
    // channels' queries wait for an opening or a repair in progress, which
    // the drawing thread must never do.
    d.CanaliEsistono = app.ZRCommConf != nullptr;
    if (app.ZRCommConf) {
        for (int n = 1; n <= 3; ++n) {
            TZRCanalCom* c = app.ZRCommConf->Canale(n);
            if (c == nullptr)
                continue;
            const bool attivo = c->ThrAttiva.load();
            const bool porta = c->HandlePort.load() >= 0;
            d.StatoCanali[static_cast<std::size_t>(n - 1)] = !attivo ? 0 : porta ? 2 : 1;
            if (!c->MsgToSend.Vuota())
                d.InvioGPS = true;
        }
    }
    slotDispositivi(d, app, s, cache);
    return d;
}

// What the layers keep between frames (drawing thread only).
struct StatoLivelli {
    MemoriaPagina pagina;
    CacheSlot slot;
    bool velocitaSuBarraLaterale = false;
};

} // namespace

// ---------------------------------------------------------------------------

void PaginaGPSProgramma::cambiaPagina(int pagina)
{
    if (!app_.ViewPorta)
        return;
    DrawPause pausa = Grafica_PausaIntelligente(app_.Lavoro.Lock());
    app_.ViewPorta->FormVirtual.store(pagina);
    app_.ViewPorta->Buttons.Clear();
}

int PaginaGPSProgramma::famigliaRicevitore() const
{
    if (!app_.Attrezzo || !app_.Strumento)
        return 0;
    return RicevitoreCorrente::Leggi(*app_.Attrezzo, *app_.Strumento).CurrentGPSReceiver();
}

void PaginaGPSProgramma::MostraGPSInfoVF()
{
    cambiaPagina(kPaginaGPS);
    if (app_.ZRCommConf)
        RichiestaInfoSpecialiFV(app_.ZRCommConf->GPS1, famigliaRicevitore(), app_.Programma.VKExtendedMode.load());
}

void PaginaGPSProgramma::ChiudiGPSInfoVF()
{
    cambiaPagina(kPaginaMappa);
    if (app_.ZRCommConf)
        BloccaInfoSpecialiFV(app_.ZRCommConf->GPS1, famigliaRicevitore());
}

StatoBarra StatoBarraDa(TApp& app)
{
    StatoBarra st;
    st.Pagina = app.ViewPorta ? app.ViewPorta->FormVirtual.load() : kPaginaMappa;
    st.VKModalita = app.Programma.VKModalita;
    conLavoro(app, [&st](const TWork& w) {
        st.Lavoro = true;
        st.Modalita = w.Modalita;
        st.Fase = w.Fase;
        st.SubFase = w.SubFase;
        st.Agganciato = w.Agganciato;
        st.InPausa = w.InPausa;
        st.FileFatte = w.FileFatte;
        st.DXFTracciamento = TracciamentoDXF(w);
        st.DXFStrade = w.DXFStrade;
        st.DXFNomeTracc = NomeTracciamentoDXF(w);
    });
    st.PiantaPaliPassate = VKPiantaPaliPassate(StatoPiantaPaliProgramma(app)) == 1;
    // The free-passes mode's guidance switch (command 204) shows on its cell.
    st.DisabledTrackM3 = app.Programma.DisabledTrackM3.load();
    if (const auto sd = serviziDispositivi())
        st.PandrelAttivo = ThreadAttivo(sd->DspPandrelGen);
    st.Industria40Attivo = Industria40AttivoProgramma();
    st.Industria40DefaultAbilitaLinee = Industria40DefaultAbilitaLineeProgramma();
    {
        const auto l = app.Lavoro.Leggi();
        st.AggancioDaBox = l && AggancioDaBoxProgramma(app, l.get());
    }
    return st;
}

StatoOffset StatoOffsetDa(TApp& app)
{
    StatoOffset st;
    st.Visibile = app.ViewPorta && app.ViewPorta->Disposizione().OffSet;
    st.OffSetLarg = app.Settings.OffSetLarg.load();
    conLavoro(app, [&st](const TWork& w) {
        st.OffSetBlock = w.OffSetBlock;
        st.OffSetVal = w.OffSetVal;
    });
    if (const auto sd = serviziDispositivi())
        st.Pandrel = ThreadAttivo(sd->DspPandrelGen);
    return st;
}

DatiPaginaGPS DatiPaginaGPSDa(TApp& app, platform::Tick adesso)
{
    DatiPaginaGPS d;
    const ProgramState& p = app.Programma;
    d.ExtendedMode = p.VKExtendedMode.load();
    d.DebugMode = statoShell().Switch.DebugMode;
    if (app.Strumento) {
        d.R = app.Strumento->Copia();
        d.Vivo = recente(d.R.Strumento.ChkCom1_LastValidMessage, adesso);
        if (app.Attrezzo) {
            const RicevitoreCorrente r = RicevitoreCorrente::Leggi(*app.Attrezzo, *app.Strumento);
            d.Famiglia = r.CurrentGPSReceiver();
            d.Ublox = r.CurrentGPSUblox();
            d.PreciseDir = r.CurrentGPSUsePreciseDir();
        }
    }
    conLavoro(app, [&d](const TWork&) { d.Lavoro = true; });
    return d;
}

DatiPaginaGPS DatiPaginaGPSDa(TApp& app, const ServiziProgramma& s, platform::Tick adesso)
{
    DatiPaginaGPS d = DatiPaginaGPSDa(app, adesso);
    if (const auto st = s.ClientNtrip.Inoltro.Stato())
        d.Ntrip = RigheNtrip(*st);
    return d;
}

std::vector<std::string> RigheNtrip(const StatoNtrip& st)
{
    const char* fase = "off";
    switch (st.Fase) {
    case FaseNtrip::Spento: fase = "off"; break;
    case FaseNtrip::NessunMountPoint: fase = "no mount point"; break;
    case FaseNtrip::Attesa: fase = "waiting to connect again"; break;
    case FaseNtrip::Connessione: fase = "connecting"; break;
    case FaseNtrip::Risposta: fase = "waiting for the caster"; break;
    case FaseNtrip::Tabella: fase = "reading the source table"; break;
    case FaseNtrip::Flusso: fase = "corrections arriving"; break;
    }
    std::vector<std::string> v{"NTRIP: " + std::string(fase) + ", " + std::to_string(st.ByteRicevuti) +
                               " bytes, " + std::to_string(st.Connessioni) + " connections"};
    if (std::string e = TestoErroreNtrip(st.Errore, st.Dettaglio); !e.empty())
        v.push_back(std::move(e));
    return v;
}

void InclinazioniInfoDa(TApp& app, const ServiziProgramma& s, DatiInfo& d)
{
    if (!app.Strumento)
        return;
    const ContestoGeometria g = ContestoGeometriaProgramma(app, s);
    d.PosizioneAttrezzo = PosizioneSuAttrezzo(g);
    d.PosizioneTrattore = Posizione_Trattore(g);
    app.Strumento->Leggi([&](const GnssRecords& r) {
        InclinazioneInfo& t = d.Trattore;
        t.Sorgente = VKInclinazioniTracAsseXY(g, r, t.X, t.Y, t.StatoX, t.StatoY);
        InclinazioneInfo& a = d.Attrezzo;
        a.Sorgente = VKInclinazioniToolAsseXY(g, r, a.X, a.Y, a.StatoX, a.StatoY);
    });
}

void CollegaPaginaGPS(TApp& app, ServiziProgramma& s)
{
    if (!s.PaginaGPS)
        s.PaginaGPS = std::make_unique<PaginaGPSProgramma>(app);
    s.Pagine.ImpostaPaginaGPS(s.PaginaGPS.get());
}

void CollegaPulsanti(TDrawDeps& d, TApp& app, ServiziProgramma& s)
{
    if (!app.ViewPorta)
        return;
    auto stato = std::make_shared<StatoLivelli>();
    TLivelliDisegno& l = d.Livelli;
    l.DisegnaAreaPulsanti = [&app, stato](TDraw& t) {
        const StatoBarra st = StatoBarraDa(app);
        // A page switch leaves no cell of the page left behind touchable.
        if (stato->pagina.Cambiata(st.Pagina))
            NascondiTutti(app.ViewPorta->Buttons);
        DisegnaAreaPulsanti(t, app.ViewPorta->Buttons, t.Deps().Immagini.get(), st, app.Programma.TitoloFinP.get());
    };
    l.DisegnaOffSet = [&app](TDraw& t) {
        DisegnaOffSet(t, app.ViewPorta->Buttons, t.Deps().Immagini.get(), StatoOffsetDa(app));
    };
    l.ScriviInfo = [&app, &s, stato](TDraw& t) {
        const DatiInfo dati = datiInfo(app, s, platform::systemClock().now(), stato->slot);
        stato->velocitaSuBarraLaterale = ScriviInfo(t, dati);
    };
    l.DisegnaInfo = [&app, &s, stato](TDraw& t) {
        DatiInfo dati = datiInfo(app, s, platform::systemClock().now(), stato->slot);
        dati.VelocitaSuBarraLaterale = stato->velocitaSuBarraLaterale;
        DisegnaInfo(t, app.ViewPorta->BtnsInfo, t.Deps().Immagini.get(), dati);
    };
    l.DisegnaGPSInfoFV = [&app, &s](TDraw& t) {
        DisegnaGPSInfoFV(t, DatiPaginaGPSDa(app, s, platform::systemClock().now()),
                         statoShell().GPS_Info_PrioritySat.load());
    };
}

} // namespace velkor
