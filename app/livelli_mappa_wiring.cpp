#include "app/livelli_mappa_wiring.h"

#include "app/escavatore_wiring.h"

#include <memory>

#include "app/servizi_programma.h"
#include "core/funzioni_grafiche.h"
#include "core/impostazioni.h"
#include "core/inizializza.h"
#include "core/program_state.h"
#include "core/interruttori_pianta_pali.h"
#include "core/servizi_dispositivi.h"
#include "core/gruppi_dispositivi.h"
#include "core/valori_derivati.h"
#include "core/funzioni_math.h"
#include "core/messaggio_inquadrato.h"
#include "core/traduzioni.h"
#include "display/bottoni_mappa.h"
#include "display/disegno_dxf.h"
#include "display/draw_thread.h"
#include "display/immagini.h"
#include "display/sovrapposizioni_mappa.h"
#include "guidance/funzioni_guida.h"
#include "positioning/ricevitore.h"
#include "positioning/geometria_macchina.h"
#include "core/attrezzo.h"
#include "display/fila_corrente.h"
#include "display/numeri_fila.h"
#include "display/vista_raddrizzata.h"
#include "display/sovrapposizioni_raddrizzate.h"
#include "display/facce_malattie_parcelle.h"
#include "tools/gestione_sezioni.h"
#include "guidance/guida_automatica.h"
#include "display/oggetti_mappa.h"
#include "display/pali_mappa.h"
#include "display/trattore.h"

namespace velkor {

namespace {

DatiFilaCorrente datiFilaCorrente(TApp& app, const ImpostazioniCopertura& copertura)
{
    DatiFilaCorrente f;
    f.Copertura = copertura;
    f.ColArancioGiallo = app.ViewPorta->Colori().ColArancioGiallo;
    const auto dispositivi = serviziDispositivi();
    const StatoPiantaPali stato = StatoPiantaPaliDa(app.Settings, app.Programma.VKModalita,
                                                    dispositivi ? dispositivi->PiantaPaliGen.get() : nullptr);
    f.PiantaPaliPassate = VKPiantaPaliPassate(stato) == 1;
    return f;
}

ImpostazioniCopertura coperturaProgramma(TApp& app)
{
    ImpostazioniCopertura imp =
        ImpostazioniCopertura::DaProgramma(app.Settings, app.Programma, app.ViewPorta->Colori());
    const auto dispositivi = serviziDispositivi();
    // The plot seeder colours its plots through the points too.
    imp.ColoriDaPunti =
        dispositivi && (AbilitaColorePassate(*dispositivi) || ThreadAttivo(dispositivi->DspPandrelGen));
    return imp;
}

DatiScrittaDistanza datiScrittaDistanza(const DatiVistaRadriz& v)
{
    DatiScrittaDistanza d;
    d.ScrittaDist = v.ScrittaDist;
    d.DisabledTrackM3 = v.DisabledTrackM3;
    d.VKSpessLinePassAgganc = v.VKSpessLinePassAgganc;
    d.SeminatriceParcelle = v.SeminatriceParcelle;
    if (d.SeminatriceParcelle)
        d.DistanzaParcellaSuccessiva = [](double x, double y, double dir) -> std::optional<double> {
            const auto dispositivi = serviziDispositivi();
            if (!dispositivi || !dispositivi->DspPandrelGen)
                return std::nullopt;
            const double dist = dispositivi->DspPandrelGen->DistanzaTrattoreParcellaSuccessiva(x, y, dir);
            return dist < 1e300 ? std::optional<double>(dist) : std::nullopt;
        };
    return d;
}

// The simulator's lines while the autosteer runs as a simulator.
std::optional<DatiSimulatore> datiSimulatore(ServiziProgramma& s, double spess)
{
    const TGuidaAutomaticaGen* g = s.GuidaAutomatica.Gen.get();
    if (g == nullptr || !g->ThreadAttivo())
        return std::nullopt;
    const StatoGuida st = g->Stato();
    if (!st.ModSimulator)
        return std::nullopt;
    DatiSimulatore d;
    d.NumFila = st.Target.NumFila;
    d.DistFilaMin = st.Comando.DistFilaMin;
    d.DistFilaMax = st.Comando.DistFilaMax;
    d.DistFilaDir = st.Comando.DistFilaDir;
    d.TracDestra = st.Comando.TracDestra;
    d.VKSpessLinePassAgganc = spess;
    return d;
}

} // namespace

void ImpostaFacceSpeciali(ImpostazioniCopertura& imp, DrawSurface& sf, TApp& app, ServiziProgramma& s,
                          const TWork& w, const RotatedView* vista)
{
    imp.FacciaMalattie = nullptr;
    imp.FacciaPandrel = nullptr;
    if (const TGestioneSezioniGen* g = s.GestioneSezioni.get(); g && g->ThreadAttivo() && g->ModPointsMarker()) {
        auto d = std::make_shared<DatiFacciaMalattie>();
        d->Bordi = BordiSezioni(w.Campitor.LargMax, w.Campitor.LargSezStr);
        d->SezioneColore = [g](int n) { return g->SezioneColore(n); };
        d->TraspPass = imp.TraspPass;
        imp.FacciaMalattie = [&sf, d](const FacciaStriscia& f) { return TracciaFacciaMalattie(sf, f, *d); };
    }
    const auto dispositivi = serviziDispositivi();
    if (dispositivi && ThreadAttivo(dispositivi->DspPandrelGen) && app.Attrezzo) {
        const auto attrezzo = app.Attrezzo->Corrente();
        if (attrezzo && attrezzo->DspPandrelDev.Colorazione) {
            auto d = std::make_shared<DatiFacciaPandrel>();
            d->Parcelle = dispositivi->DspPandrelGen->Parcelle();
            d->Vista = vista;
            d->TraspPass = imp.TraspPass;
            const int schema = app.Settings.StrColor.load();
            std::int32_t corrente = 0;
            std::int32_t finito = 0;
            VKImpostaColorePassata(schema, corrente, finito);
            d->ColoreFinito = static_cast<std::uint32_t>(finito) & 0xFFFFFF;
            VKImpostaColorePassata(SchemaAccoppiato(schema), corrente, finito);
            d->ColoreBanda = static_cast<std::uint32_t>(finito) & 0xFFFFFF;
            if (!d->Parcelle.empty())
                imp.FacciaPandrel = [&sf, d](const FacciaStriscia& f) { return TracciaFacciaPandrel(sf, f, *d); };
        }
    }
}

void CollegaLivelliMappa(TLivelliScena& l, TApp& app, ServiziProgramma& s,
                         std::shared_ptr<StrisceCopertura> copertura, DisegnoTrattore& trattore)
{
    l.DisegnaFilaCorrenteNord = [&app, &s](DrawSurface& sf, const ContestoScena& c) {
        if (c.Work == nullptr || !app.ViewPorta)
            return;
        ImpostazioniCopertura imp = coperturaProgramma(app);
        ImpostaFacceSpeciali(imp, sf, app, s, *c.Work, nullptr);
        DisegnaFilaCorrente(sf, c, datiFilaCorrente(app, imp), false);
    };
    // The straightened view, over the coverage strips the north-up view
    // draws too.
    // (The north-up coverage slot of the same scene holds `copertura`.)
    auto raddrizzata = std::make_shared<VistaRaddrizzata>(*copertura);
    auto interno = std::make_shared<InternoContorno>();
    l.VistaRadriz = [&app, &s, raddrizzata, interno](DrawSurface& sf, const ContestoScena& c) {
        if (c.Work == nullptr || !app.ViewPorta)
            return;
        const auto dispositivi = serviziDispositivi();
        DatiVistaRadriz d;
        d.Copertura = coperturaProgramma(app);
        ImpostaFacceSpeciali(d.Copertura, sf, app, s, *c.Work, &c.Vista);
        d.FilaCorrente = [f = datiFilaCorrente(app, d.Copertura)](DrawSurface& sf2, const ContestoScena& c2) {
            DisegnaFilaCorrente(sf2, c2, f, true);
        };
        if (c.Work->Modalita == 4) {
            // Free passes: each driven pass keeps its number on the coverage.
            d.Copertura.NumeroFila = [&sf](double x1, double y1, double x2, double y2, int fila) {
                FaiNumeroFila(sf, 4, x1, y1, x2, y2, sf.Colori().ColNeroBianco, std::to_string(fila), true, false,
                              false);
            };
        }
        d.VKSpessLinePass = app.Programma.VKSpessLinePass.load();
        d.VKSpessLinePassCorr = app.Programma.VKSpessLinePassCorr.load();
        d.VKSpessLinePassAgganc = app.Programma.VKSpessLinePassAgganc.load();
        d.PrecDistAggancio = valoriDerivati().PrecDistAggancio.load();
        d.SeminatriceParcelle = dispositivi && dispositivi->DspPandrelGen && dispositivi->DspPandrelGen->ThreadAttivo();
        d.DisabledTrackM3 = app.Programma.DisabledTrackM3.load();
        d.VKExtendedMode = app.Programma.VKExtendedMode.load();
        const StatoPiantaPali stato = StatoPiantaPaliDa(
            app.Settings, app.Programma.VKModalita, dispositivi ? dispositivi->PiantaPaliGen.get() : nullptr);
        d.Testata = VKPiantaPaliTestata(stato) == 1;
        d.Copertura.PiantaPaliPassate = VKPiantaPaliPassate(stato) == 1;
        d.ScrittaDist = app.Settings.ScrittaDist.load();
        d.ScrittaDistanza = [&app, dd = datiScrittaDistanza(d)](DrawSurface& sf2, const ContestoScena& c2) {
            const std::string testo = FaiScrittaDistanza(sf2, c2, dd);
            if (!testo.empty())
                app.ViewPorta->CounterMsg(testo, 1);
        };
        d.InternoBianco = [interno](DrawSurface& sf2, const ContestoScena& c2) {
            interno->VKModFreeContDisegnaInternoBianco(sf2, c2);
        };
        d.FileLaterali = [spess = d.VKSpessLinePassCorr](DrawSurface& sf2, const ContestoScena& c2) {
            VKModFreeContDisegnaFilaLateraleRaddrizzate(sf2, c2, spess);
        };
        d.BordiCont = [](DrawSurface& sf2, const ContestoScena& c2, const std::vector<TPunti>& lista, int tipo) {
            DisegnaBordiCont(sf2, lista, tipo, &c2.Vista);
        };
        if (const auto sim = datiSimulatore(s, d.VKSpessLinePassAgganc))
            d.LineeSimulatore = [sim = *sim](DrawSurface& sf2, const ContestoScena& c2) {
                DatiSimulatore k = sim;
                k.DimFileProlunga = c2.DimFileProlunga;
                DisegnaLineeSimulatore(sf2, c2, k);
            };
        raddrizzata->VistaRadriz(sf, c, d);
    };

    auto dxf = std::make_shared<DisegnoDXF>(trattore.Tratti());
    // North up the drawing comes from cached tiles, the view kept on their grid.
    dxf->UsaTessere(true);
    l.VKModAutocadDisegnaILDXF = [&app, dxf](DrawSurface& sf, const ContestoScena& c) {
        if (c.Dati == nullptr || c.Dati->Work == nullptr)
            return;
        ImpostazioniDXF imp;
        imp.SpessLinePassCorr = app.Programma.VKSpessLinePassCorr.load();
        imp.TraspPass = VKTraspPass(app.Settings.Transparency.get());
        dxf->VKModAutocadDisegnaILDXF(sf, *c.Dati->Work, c, imp);
    };

    auto pali = std::make_shared<DisegnoPiantaPali>();
    l.DisegnaPiantaPali = [&app, pali](DrawSurface& sf, const ContestoScena& c) {
        DatiPali d;
        const auto dispositivi = serviziDispositivi();
        const TPiantaPaliGen* gen = dispositivi ? dispositivi->PiantaPaliGen.get() : nullptr;
        const StatoPiantaPali stato = StatoPiantaPaliDa(app.Settings, app.Programma.VKModalita, gen);
        d.DistMx_ABPPali = app.Settings.DistMx_ABPPali.load();
        d.DistFile_ABPPali = app.Settings.DistFile_ABPPali.load();
        d.Testata = VKPiantaPaliTestata(stato) == 1;
        d.Draw_LineCircle = app.Programma.Draw_LineCircle.load();
        d.ModoSimbolo = (c.Dati != nullptr && c.Dati->EscavatoreAttivo) || (stato.ThreadAttivo && stato.ModPiantaViti);
        // The target as one record; without one the set-up mark stays on
        // the machine.
        const BersaglioPalo b = app.Programma.Bersaglio_ABPPali.get();
        d.PointX_ABPPali = b.Valido ? b.X : c.Pos.Pos_LavEst;
        d.PointY_ABPPali = b.Valido ? b.Y : c.Pos.Pos_LavNord;
        d.DirCorrente = c.Pos.Pos_Direz;
        pali->DisegnaPiantaPali(sf, c.Work, c, d);
    };

    // The field polygon comes with the frame's data (the scene's extent
    // reads the same copy).
    l.DisegnaPolygon = [&app](DrawSurface& sf, const ContestoScena& c) {
        if (c.Dati != nullptr)
            DisegnaPolygon(sf, c.Dati->Poligono, c, app.Programma.VKSpessLinePass.load());
    };
    l.DisegnaObj = [&app](DrawSurface& sf, const ContestoScena& c) {
        if (!app.ViewPorta)
            return;
        DatiOggetti d;
        if (const auto dsp = serviziDispositivi()) {
            const auto attivo = [](const auto& g) { return g && g->ThreadAttivo(); };
            d.RaccogliFrutta = attivo(dsp->IndRaccogliFruttaGen);
            d.Rotopressa = attivo(dsp->IndRotopressaGen);
            d.Piantatrice = attivo(dsp->IndPiantatriceGen);
            d.Vendemmiatrice = attivo(dsp->IndVendemmiatriceGen);
        }
        app.ViewPorta->VKElGr.Leggi([&](const CElemVK::Liste& liste) { DisegnaObj(sf, liste.LOgg, c, d); });
    };
    l.DisegnaNotaPunti = [&app](DrawSurface& sf, const ContestoScena& c) {
        if (c.Work == nullptr)
            return;
        DatiNote d;
        d.WriteSpeed = app.Settings.WriteSpeed.load();
        if (const auto dsp = serviziDispositivi())
            d.MappeDiResaAttiva =
                dsp->DspMappeDiResaMietitrebbiaGen && dsp->DspMappeDiResaMietitrebbiaGen->ThreadAttivo();
        DisegnaNotaPunti(sf, *c.Work, c, d);
    };
}

namespace {

const Image32* iconaAvviso(const TDraw& t)
{
    const auto& imm = t.Deps().Immagini;
    return imm && !imm->Bmp_FlashIconSmall.empty() ? &imm->Bmp_FlashIconSmall.front() : nullptr;
}

} // namespace

void CollegaSovrapposizioniMappa(TLivelliDisegno& l, TApp& app, ServiziProgramma& s)
{
    l.DisegnaMessaggioAlto = [](TDraw& t) {
        DisegnaMessaggioAlto(t, MessaggioInquadrato(), platform::systemClock().now(), iconaAvviso(t));
    };
    CollegaDisegnoWebcam(l, s);
    l.DisegnaBottoni = [&app, &s](TDraw& t) {
        if (!app.ViewPorta)
            return;
        TViewPorta& vp = *app.ViewPorta;
        DatiBottoni d;
        d.EasyMode = app.Settings.EasyMode.load();
        d.VistaLavoro = (vp.Zoom_Type.load() & ZT_Job) != 0;
        d.TipoCoord = vp.TipoCoord.load();
        d.DirGraf = app.Settings.Draw_DirGraf.load();
        d.DirOffset = app.Programma.Draw_DirOffset.load();
        const auto dispositivi = serviziDispositivi();
        const StatoPiantaPali stato = StatoPiantaPaliDa(app.Settings, app.Programma.VKModalita,
                                                        dispositivi ? dispositivi->PiantaPaliGen.get() : nullptr);
        d.PiantaPaliPassate = VKPiantaPaliPassate(stato);
        if (app.Lavoro.Lock().HeldByMe())
            if (const auto w = app.Lavoro.Work()) {
                d.Lavoro = true;
                d.Modalita = w->Modalita;
                d.BloccoOffset = w->OffSetBlock;
            }
        d.OffsetVisibile = vp.Disposizione().OffSet;
        d.EsitoServer = EsitoServerProgramma(s);
        d.WebcamAttiva = WebcamAbilitata(s);
        d.FaseWebcam = FaseWebcamProgramma(s);
        DisegnaBottoni(t, vp.BtnsGraf, t.Deps().Immagini.get(), vp.CombineColor.load(), d);
    };
    l.DisegnaBussola = [&app](TDraw& t) {
        DatiBussola d;
        d.Pos_Direz = t.Pos.Pos_Direz;
        d.TraspPass = VKTraspPass(app.Settings.Transparency.get());
        if (app.Strumento) {
            d.DirezGon = app.Strumento->Snapshot().StatoGPS.Direz;
            if (app.Attrezzo)
                d.PreciseDir = RicevitoreCorrente::Leggi(*app.Attrezzo, *app.Strumento).CurrentGPSUsePreciseDir();
        }
        // The A-B arrow: a job in the rotated view of a mode with a line.
        if (app.ViewPorta && app.ViewPorta->TipoCoord.load() == 1 && app.Lavoro.Lock().HeldByMe())
            if (const auto w = app.Lavoro.Work()) {
                const int m = w->Modalita;
                if (m != 2 && m != 4 && m != 6 && m != 7 && m != 8)
                    d.DirezioneAB = TrovaAngolo(w->ModPtA.Est, w->ModPtA.Nord, w->ModPtB.Est, w->ModPtB.Nord);
            }
        DisegnaBussola(t, d);
    };
    l.DisegnaAssiInclinati = [&app, &s](TDraw& t) {
        if (!app.Strumento)
            return;
        const ContestoGeometria g = ContestoGeometriaProgramma(app, s);
        DatiAssi d;
        d.RicevitoreSuAttrezzo = PosizioneSuAttrezzo(g);
        app.Strumento->Leggi([&](const GnssRecords& r) {
            VKInclinazioniTracAsseXY(g, r, d.TracX.Gradi, d.TracY.Gradi, d.TracX.Stato, d.TracY.Stato);
            VKInclinazioniToolAsseXY(g, r, d.ToolX.Gradi, d.ToolY.Gradi, d.ToolX.Stato, d.ToolY.Stato);
        });
        d.Escavatore = EscavatoreAbilitatoProgramma(s);
        DisegnaAssiInclinati(t, d);
    };
    l.DisegnaMacchinaFuoriRaggio = [&app](TDraw& t) {
        if (!app.Lavoro.Lock().HeldByMe() || !app.Strumento)
            return;
        const auto w = app.Lavoro.Work();
        if (!w)
            return;
        const GnssSnapshot g = app.Strumento->Snapshot();
        if (MacchinaFuoriRaggio(w->RaggioCampo, w->EstCentroCampo, w->NordCentroCampo, g.StatoGPS.EstLav,
                                g.StatoGPS.NordLav))
            DisegnaMacchinaFuoriRaggio(t, iconaAvviso(t), Trad_Fai("MachineOut"), Trad_Fai("RangeField"));
    };
}

} // namespace velkor
