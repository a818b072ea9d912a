#include "guidance/modo_free_cont.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/bottoni.h"
#include "core/elementi_mappa.h"
#include "core/funzioni_grafiche.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/servizi_dispositivi.h"
#include "core/traduzioni.h"
#include "core/valori_derivati.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "guidance/direzioni.h"
#include "guidance/salva_punto.h"

namespace velkor {

namespace {

constexpr double kLatoModoFreeCont = 10.0;             // m to each side for the side test
constexpr int kDurataMsgModoFreeCont = 5;              // s
constexpr int kDurataMsgLunga = 10;        // s
constexpr std::int32_t kVerde = 0x00FF00;  // bar answers
constexpr std::uint32_t kPausaBeep = 2000; // ms between start-zone beeps
constexpr double kRaggioManuale = 200000.0; // m: the manual hook reaches a done pass
constexpr platform::Tick kAttesaFineLavoroFree = 1000;
constexpr std::size_t kPuntiMinimiChiusura = 4;
constexpr std::string_view kMsgLarghezzaNulla = "Cannot create new row: working width is zero";

double nanModoFreeCont() { return std::numeric_limits<double>::quiet_NaN(); }

bool origine(const TStatoGPS& s) { return std::hypot(s.EstLav, s.NordLav) < kGeometryTolerance; }

ContestoOttimizza ottimizza(const ContestoAB& c, const TWork& w, bool conContorno)
{
    ContestoOttimizza o;
    if (c.Imp) {
        o.PrecOttimizzaPass = c.Imp->PrecOttimizzaPass.load();
        o.ContornoAMano = c.Imp->ContornoAMano.load();
    }
    o.Modalita = w.Modalita;
    o.PrecPtDistMin = PrecPtDistMin().load();
    o.Contorno = conContorno ? &w.LContInt : nullptr;
    return o;
}

// The signed light-bar distance from the nearest point `p` of a line seen
// from the steering point (px, py) heading `h`: positive when the line lies
// to the right of the machine, negated in reverse.
double distanzaConSegno(const PuntoVicino& p, double px, double py, double h, bool indietro)
{
    double d = p.Distanza;
    const double destra = Distanza2D(px + kLatoModoFreeCont * std::cos(h - std::numbers::pi / 2), py + kLatoModoFreeCont * std::sin(h - std::numbers::pi / 2), p.X, p.Y);
    const double sinistra =
        Distanza2D(px + kLatoModoFreeCont * std::cos(h + std::numbers::pi / 2), py + kLatoModoFreeCont * std::sin(h + std::numbers::pi / 2), p.X, p.Y);
    if (sinistra < destra)
        d = -d;
    return indietro ? -d : d;
}

} // namespace

void Trad_LoadVKMod_ABCont(Traduzioni& t)
{
    t.Trad_AddVoice("StrMoveToExternalPass", "Move to external pass");
    t.Trad_AddVoice("StrMoveToNewPass", "Move to new pass");
    t.Trad_AddVoice("StrStartBound", "Start bound");
    t.Trad_AddVoice("StrNewBound", "New bound");
    t.Trad_AddVoice("StrEndBound", "End bound");
    t.Trad_AddVoice("StrPointAndBound", "End bound");
    t.Trad_AddVoice("StrSelectA", "Select A");
    t.Trad_AddVoice("StrSelectB", "Select B");
    t.Trad_AddVoice("StrContinue", "Continue");
    t.Trad_AddVoice("StrSelectStartingPtA", "Select starting point A");
    t.Trad_AddVoice("StrSelectEndingPtB", "Select ending point B");
}

VarianteContorno VarianteDrittoCont()
{
    VarianteContorno v;
    v.Modalita = 3;
    v.DomandaInizio = "STRAIGHTCONT_BORDERSTART";
    v.DomandaChiudi = "STRAIGHTCONT_BORDERCLOSE[UP]";
    v.CodiceInizio = 31;
    v.CodiceChiudi = 32;
    v.CodiceNuovo = 33;
    v.ChiusuraLibera = false;
    v.LimiteSuonoFuoriLinea = std::numeric_limits<double>::infinity();
    v.NumeroLineaAnello = [](const std::vector<TFile>& LFile) {
        std::int32_t massimo = 0;
        for (const TFile& f : LFile)
            massimo = std::max(massimo, f.Num);
        return massimo + 1;
    };
    return v;
}

// ---------------------------------------------------------------------------
// The border drive

FamigliaContorno::FamigliaContorno(ContestoContorno c, VarianteContorno v)
    : c_(std::move(c)), v_(std::move(v)), base_(c_.Base)
{
}

void FamigliaContorno::ImpostaMotore(MotoreAggancio* m,
                                     std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)> ciclo)
{
    motore_ = m;
    ciclo_ = std::move(ciclo);
}

CicloAggancio FamigliaContorno::Ciclo(const GnssSnapshot& g, platform::Tick adesso) const
{
    if (ciclo_)
        return ciclo_(g, adesso);
    CicloAggancio c;
    c.Adesso = adesso;
    c.Gnss = &g;
    return c;
}

void FamigliaContorno::AttendiFineLavoro(platform::Tick attesa)
{
    std::lock_guard<std::mutex> g(attesaM_);
    fineLavoro_ = base_.Adesso() + attesa;
}

bool FamigliaContorno::FineLavoroScaduta(platform::Tick adesso)
{
    std::lock_guard<std::mutex> g(attesaM_);
    if (!fineLavoro_ || platform::ticksBetween(*fineLavoro_, adesso) >= 0x80000000u)
        return false;
    fineLavoro_.reset();
    return true;
}

std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)>
CicloContorno(std::function<CicloAggancio(platform::Tick)> ciclo)
{
    return [ciclo = std::move(ciclo)](const GnssSnapshot& g, platform::Tick adesso) {
        CicloAggancio x = ciclo ? ciclo(adesso) : CicloAggancio{};
        x.Adesso = adesso;
        x.Gnss = &g;
        return x;
    };
}

SezioniPubblicate& FamigliaContorno::SezioniLive() const
{
    return c_.Base.SezioniLive ? *c_.Base.SezioniLive : sezioniLavoro();
}

void FamigliaContorno::Flash10(std::string_view testo) const
{
    if (c_.Base.Vista)
        c_.Base.Vista->FlashMsg(testo, 0, kDurataMsgLunga);
}

void FamigliaContorno::BtInizioCont()
{
    if (!c_.Base.Barra)
        return;
    TVkMainButtons& b = *c_.Base.Barra;
    b.Clear();
    b.SetDomanda(v_.DomandaInizio, base_.Trad("StrMoveToExternalPass"));
    b.Add(base_.Trad("StrStartBound"), -1, 100, v_.CodiceInizio, kBtnAttivo, kVerde, 0);
}

void FamigliaContorno::BtChiudiCont()
{
    if (!c_.Base.Barra)
        return;
    TVkMainButtons& b = *c_.Base.Barra;
    b.Clear();
    b.SetDomanda(v_.DomandaChiudi, "");
    b.Add(base_.Trad("StrEndBound"), -1, 50, v_.CodiceChiudi, kBtnAttivo, kVerde, 0);
    b.Add(base_.Trad("StrNewBound"), -1, 50, v_.CodiceNuovo, kBtnNormale, kVerde, 0);
}

void FamigliaContorno::InitFase0(bool LavoroRipreso)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    const GnssSnapshot g = base_.SnapshotAttuale();
    const platform::Tick adesso = base_.Adesso();
    const TStatoGPS& s = g.StatoGPS;
    if (origine(s)) {
        base_.Suona(200);
        if (c.Vista)
            c.Vista->FlashMsg(base_.Trad("StrInvalidGPSData!"), 0, kDurataMsgModoFreeCont);
        return;
    }
    base_.Suona(402);
    std::string primaPass;
    TPunti a;
    double larg = 0.0;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        w->IsWorking = true;
        w->Campitor.SezAttiveStr = w->Campitor.SezPrimaPass;
        ToolExtensionCalc(w->Campitor);
        primaPass = w->Campitor.SezPrimaPass;
        larg = w->Campitor.LargMax;
        w->Fase = 0;
        w->SubFase = 0;
        w->FilaCorr = -1;
        w->Agganciato = kStatoAgganciato;
        if (s.GetMoveStatus() != kMoveSconosciuto)
            base_.PuntoForzato(*w, g, kNotaBeginJob, adesso);
        if (!LavoroRipreso) {
            w->ModPtA = PuntoContorno(s.EstLav, s.NordLav, s.QuotaLav);
            base_.PuntoForzato(*w, g, kNotaBorderStart, adesso);
        }
        a = w->ModPtA;
    }
    SezioniLive().Modifica([&](TSezioni& t) {
        t.SezAttiveStr = primaPass;
        ToolExtensionCalc(t);
    });
    if (c.Vista) {
        if (!LavoroRipreso) {
            c.Vista->VKElGr.AddObj(tipo_ogg::Start, a.Est, a.Nord, a.Quota, s.Direz, larg, 0, 0, tipo_ogg::ColStartIn,
                                   tipo_ogg::ColStartOut, "");
            c.Vista->VKElGr.AddObj(tipo_ogg::PtTextR, a.Est, a.Nord, a.Quota, s.Direz, 30, 1, 0, tipo_ogg::ColRosso,
                                   tipo_ogg::ColRosso, "*");
        }
        c.Vista->Zoom_Type.store(ZT_Job);
    }
    if (v_.FineInitFase0)
        v_.FineInitFase0();
}

void FamigliaContorno::ControllaContorni(const GnssSnapshot& g, platform::Tick adesso)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    const TStatoGPS& s = g.StatoGPS;
    EsitoZona e = EsitoZona::Nulla;
    double larg = 0.0;
    {
        auto l = c.Lavoro->Leggi();
        if (!l || l->LPunti.empty())
            return;
        std::vector<TFile> anelli = l->LPassateCont;
        larg = l->Campitor.LargMax;
        e = PassoZonaPartenza(anelli, l->LPunti[l->LPunti.size() - 1], static_cast<std::int64_t>(l->LPunti.size()) - 1,
                              s.EstLav, s.NordLav, larg);
    }
    TPunti first;
    if (e == EsitoZona::PrimoAnello || e == EsitoZona::Uscita || e == EsitoZona::Rientro) {
        // The ring records are read by the drawing: changed under the
        // exclusive hold.
        auto w = c.Lavoro->Scrivi();
        if (!w || w->LPunti.empty())
            return;
        e = PassoZonaPartenza(w->LPassateCont, w->LPunti[w->LPunti.size() - 1],
                              static_cast<std::int64_t>(w->LPunti.size()) - 1, s.EstLav, s.NordLav, larg);
        first = w->LPassateCont.back().First;
    }
    auto marcatore = [&](std::int32_t colore) {
        if (!c.Vista)
            return;
        c.Vista->VKElGr.DelAllObjsByType(tipo_ogg::AggCmCol);
        c.Vista->VKElGr.AddObj(tipo_ogg::AggCmCol, first.Est, first.Nord, 0, 0, 3.0 * larg, 0, 0, colore,
                               tipo_ogg::ColRosso, "");
    };
    std::atomic<std::uint32_t>* beep = c_.StatoGen ? &c_.StatoGen->LastBeep : nullptr;
    switch (e) {
    case EsitoZona::PrimoAnello:
        marcatore(tipo_ogg::ColGiallo);
        break;
    case EsitoZona::Uscita:
        marcatore(tipo_ogg::ColCiano);
        break;
    case EsitoZona::Rientro:
        base_.Suona(200);
        if (beep)
            beep->store(adesso);
        if (c.Vista) {
            c.Vista->Zoom_Type.store(ZT_Tractor);
            c.Vista->Zoom_Tractor_Larg.store(2.0 * larg);
        }
        BtChiudiCont();
        break;
    case EsitoZona::AncoraDentro:
        if (!beep || platform::ticksBetween(beep->load(), adesso) > kPausaBeep) {
            base_.Suona(200);
            if (beep)
                beep->store(adesso);
        }
        if ((!c.Vista || c.Vista->FormVirtual.load() == kPaginaMappa) && c.Barra && !c.Barra->Visible())
            BtChiudiCont();
        break;
    case EsitoZona::Nulla:
        break;
    }
}

void FamigliaContorno::PassoBordo(const GnssSnapshot& g, platform::Tick adesso)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    const TStatoGPS& s = g.StatoGPS;
    bool agganciato = false;
    double perimetro = 0.0, perimetroOra = 0.0, larghezza = 0.0;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        agganciato = l->Agganciato == kStatoAgganciato;
        perimetro = l->TmpPerimParz.load();
        if (!l->LPunti.empty()) {
            const TPunti& u = l->LPunti[l->LPunti.size() - 1];
            perimetro += Distanza2D(u.Est, u.Nord, s.EstLav, s.NordLav);
        }
        perimetroOra = l->Perimetro;
        larghezza = SezioniLive().Leggi()->LargTotAttiva;
    }
    if (!agganciato)
        return;
    // Written only when it changed enough to be seen, so the drive does not
    // pause the drawing every cycle.
    if (std::fabs(perimetro - perimetroOra) >= 0.01) {
        auto w = c.Lavoro->Scrivi();
        if (w) {
            w->Perimetro = perimetro;
            w->Area = perimetro * larghezza;
            w->AreaFatta.store(perimetro * larghezza);
            w->DistFatta.store(perimetro);
        }
    }
    ControllaContorni(g, adesso);
}

void FamigliaContorno::AddNewCont()
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    const bool infoBarLed = !c.Imp || c.Imp->InfoBarLed.load();
    const bool spenta = c.Programma && v_.Modalita == 4 && c.Programma->DisabledTrackM3.load();
    if (c.Vista) {
        c.Vista->ClearGraphButton.store(true);
        VKAbilitaBarraLed(*c.Vista, infoBarLed, spenta);
    }
    TPunti first;
    double larg = 0.0;
    bool piuAnelli = false;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w || w->LPunti.empty())
            return;
        const TPunti& u = w->LPunti[w->LPunti.size() - 1];
        if (!w->LPassateCont.empty()) {
            TFile& r = w->LPassateCont.back();
            r.Fatta = 2;
            r.Last = PuntoContorno(u.Est, u.Nord, u.Quota);
        }
        base_.Suona(403);
        TFile nuovo;
        nuovo.Num = static_cast<std::int32_t>(w->LPunti.size() - 1);
        nuovo.Fatta = 0;
        nuovo.First = PuntoContorno(u.Est, u.Nord, u.Quota);
        w->LPassateCont.push_back(std::move(nuovo));
        CreaContMultiplo();
        piuAnelli = w->LPassateCont.size() > 1;
        first = w->LPassateCont.back().First;
        larg = w->Campitor.LargMax;
        w->SubFase += 1;
    }
    if (c.Vista) {
        if (piuAnelli) {
            c.Vista->VKElGr.DelAllObjsByType(tipo_ogg::AggCmCol);
            c.Vista->VKElGr.AddObj(tipo_ogg::AggCmCol, first.Est, first.Nord, 0, 0, 3.0 * larg, 0, 0,
                                   tipo_ogg::ColCiano, tipo_ogg::ColRosso, "");
        }
        c.Vista->TipoCoord.store(1);
    }
    if (c.Programma)
        c.Programma->DisabledTrackM3.store(false);
    if (c.Vista)
        VKAbilitaBarraLed(*c.Vista, infoBarLed, false);
}

void FamigliaContorno::CreaContMultiplo()
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    const GnssSnapshot g = base_.SnapshotAttuale();
    const TStatoGPS& s = g.StatoGPS;
    auto w = c.Lavoro->Scrivi();
    if (!w)
        return;
    if (w->LPunti.size() <= 2) {
        Flash10("Cannot create new row: too few points");
        return;
    }
    w->LFile.clear();
    if (!(w->Campitor.LargMax > 0.0)) {
        // No width, no line to offset: the operator is told.
        Flash10(kMsgLarghezzaNulla);
        return;
    }
    std::optional<TFile> f =
        CalcolaLineaAnello(*w, 0, PrecPtDistMin().load(), ottimizza(c, *w, false), s.EstLav, s.NordLav, s.Quota, s.Direz);
    if (!f)
        return;
    f->Num = v_.NumeroLineaAnello ? v_.NumeroLineaAnello(w->LFile) : 0;
    w->LFile.push_back(std::move(*f));
}

void FamigliaContorno::ChiudiCont(bool LavoroRipreso)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        if (l->LPunti.size() < kPuntiMinimiChiusura) {
            Flash10(base_.Trad("StrRecordMorePoints"));
            return;
        }
    }
    const GnssSnapshot g = base_.SnapshotAttuale();
    const platform::Tick adesso = base_.Adesso();
    const TStatoGPS& s = g.StatoGPS;
    if (v_.ChiusuraLibera) {
        if (c.Vista)
            c.Vista->ClearGraphButton.store(true);
    } else if (c.Barra) {
        c.Barra->Clear();
    }
    if (c.Vista)
        c.Vista->VKElGr.DelAllObjsByType(tipo_ogg::AggCmCol);
    base_.Suona(403);
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        w->Area = 0.0;
        w->Perimetro = 0.0;
        w->TmpPerimParz.store(0.0);
        w->TmpAreaParz = 0.0;
        w->Fase = 1;
        w->SubFase = 1;
        w->Agganciato = kStatoNonAgganciato;
        const TPunti u = w->LPunti[w->LPunti.size() - 1];
        if (Distanza2D(u.Est, u.Nord, s.EstLav, s.NordLav) > PrecPtDistMin().load())
            base_.PuntoForzato(*w, g, "", adesso);
        if (w->LPassateCont.size() == 1) {
            // A single ring is closed on its first point.
            const TPunti p0 = w->LPunti[0];
            PuntoDaSalvare p;
            p.NPtEst = p0.Est;
            p.NPtNord = p0.Nord;
            p.NPtQuota = p0.Quota;
            p.NPtDir = p0.Dir;
            p.Dop = p0.Dop;
            p.Sat = p0.Sat;
            p.Fila = p0.Fila;
            p.Fase = 0;
            p.ForzaSalvataggio = true;
            p.LargStr = w->Campitor.TrattStr;
            p.Velocita = s.Speed;
            p.Nota = std::string(kNotaClosurePoint);
            p.NPtOra = p0.Ora;
            p.NPtData = std::string(p0.Data.view());
            ContestoRegistrazione ctx = c.Registrazione ? c.Registrazione(g, adesso) : ContestoRegistrazione{};
            ctx.Adesso = adesso;
            try {
                VKSalvaPunto(*w, p, ctx);
            } catch (const std::exception&) {
                // A point that cannot be recorded does not stop the closing.
            }
        }
    }
    auto sezioniSpente = [&] {
        {
            auto w = c.Lavoro->Scrivi();
            if (w) {
                w->Campitor.SezAttiveStr = ToolLargStrDisattivaAllSez();
                ToolExtensionCalc(w->Campitor);
            }
        }
        base_.SezioniTutteSpente();
    };
    if (v_.ChiusuraLibera) {
        CreaCont();
        sezioniSpente();
        if (c.Vista) {
            c.Vista->Zoom_Type.store(ZT_Tractor);
            if (c.Imp)
                c.Vista->Zoom_Tractor_Larg.store(c.Imp->ZoomDimNorm.load());
            c.Vista->TipoCoord.store(1);
        }
        if (!LavoroRipreso)
            base_.Salva(true);
    } else {
        sezioniSpente();
        if (!LavoroRipreso)
            base_.Salva(true);
        CreaCont();
    }
}

bool FamigliaContorno::CreaCont()
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return false;
    std::int64_t primo = 0;
    bool orario = false;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return false;
        ParametriAnelli p;
        p.PrecPtDistMin = PrecPtDistMin().load();
        p.Ottimizza = ottimizza(c, *w, false);
        std::optional<AnelliContorno> a = CalcolaAnelliContorno(*w, p);
        if (!a) {
            Flash10("Cannot create new bound: too few points");
            return false;
        }
        w->FileFatte += 1;
        w->LContInt.swap(a->Int);
        w->LContEst.swap(a->Est);
        w->Area = a->Misure.Area;
        w->Perimetro = a->Misure.Perimetro;
        primo = a->IndexPrimoPtCont;
        orario = a->ContOrario;
    }
    if (v_.DopoAnelli)
        v_.DopoAnelli(primo, orario);
    return true;
}

bool FamigliaContorno::GestDistSoloContorni(const GnssSnapshot& g, platform::Tick adesso)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro || !c.Programma)
        return false;
    const double L = c.DistAsseSterzo ? c.DistAsseSterzo() : 0.0;
    const double h = VKTrovaDirCorrente(g, c.PosizioneAttrezzo);
    const double px = g.StatoGPS.EstGPSCentro + L * std::cos(h);
    const double py = g.StatoGPS.NordGPSCentro + L * std::sin(h);
    PuntoVicino p;
    int agganciato = 0;
    {
        auto l = c.Lavoro->Leggi();
        if (!l || l->LFile.empty())
            return false;
        p = PuntoListaVicino(l->LFile.front().LPtPrg, px, py, h, DimFileProlunga(false, false));
        agganciato = l->Agganciato;
    }
    if (p.Distanza < 0.0)
        return false;
    const double d = distanzaConSegno(p, px, py, h, g.StatoGPS.GetMoveStatus() == kMoveIndietro);
    if (agganciato == kStatoAgganciato && c.Vista && c.Vista->Disposizione().Led &&
        std::fabs(d) < v_.LimiteSuonoFuoriLinea) {
        if (const auto suono = SuonoFuoriLinea(d, adesso, c.Programma->LastSoundTimeHook.load())) {
            base_.Suona(*suono);
            c.Programma->LastSoundTimeHook.store(adesso);
        }
    }
    c.Programma->DistBarLed.store(d);
    return true;
}

// ---------------------------------------------------------------------------
// Free passes

ModoFreeCont::ModoFreeCont(ContestoContorno c) : c_(c), bordo_(c, VarianteContorno{})
{
    VarianteContorno& v = bordo_.Variante();
    v.NumeroLineaAnello = [this](const std::vector<TFile>&) { return VKModFreeContTrovaNuovoNomeFila(); };
    v.FineInitFase0 = [this] {
        if (c_.Base.Barra)
            c_.Base.Barra->Clear();
    };
    v.DopoAnelli = [this](std::int64_t primo, bool orario) {
        {
            auto w = c_.Base.Lavoro->Scrivi();
            if (w)
                w->AreaFatta.store(w->AreaFatta.load() / 2.0);
        }
        VKModFreeContCreaFile(primo, orario ? 1 : -1);
    };
}

std::shared_ptr<ModoFreeCont> RegistraModoFreeCont(RegistroModalita& registro, MotoreAggancio* motore,
                                                    ContestoContorno c,
                                                    std::function<CicloAggancio(platform::Tick)> ciclo)
{
    auto modo = std::make_shared<ModoFreeCont>(std::move(c));
    modo->ImpostaMotore(motore, CicloContorno(std::move(ciclo)));
    registro.Registra(4, modo);
    if (motore)
        motore->ImpostaOperazioniModo(4, modo->OperazioniAggancio());
    return modo;
}

void ModoFreeCont::ImpostaMotore(MotoreAggancio* m,
                                 std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)> ciclo)
{
    bordo_.ImpostaMotore(m, std::move(ciclo));
}

bool ModoFreeCont::guidaSpenta() const { return c_.Base.Programma && c_.Base.Programma->DisabledTrackM3.load(); }

double ModoFreeCont::dirCorrente(const GnssSnapshot& g) const
{
    return VKTrovaDirCorrente(g, c_.Base.PosizioneAttrezzo);
}

double ModoFreeCont::prolunga() const
{
    const std::shared_ptr<const ServiziDispositivi> d = c_.Base.Dispositivi ? c_.Base.Dispositivi : serviziDispositivi();
    return DimFileProlunga(false, d && ThreadAttivo(d->DspPandrelGen));
}

OperazioniModoAB ModoFreeCont::OperazioniAggancio()
{
    OperazioniModoAB op;
    op.FilaVicina = [](const TWork& w, double E, double N, bool soloNonFatte) {
        const FilaFreeVicina f = VKModFreeContFilaVicina(w.LFile, E, N, soloNonFatte);
        FilaVicinaTrovata t;
        t.IndFila = f.IndFila;
        t.P1oP2 = f.P1oP2;
        t.Distanza = f.Distanza;
        return t;
    };
    op.TerminaFila = [this] { VKModFreeContTerminaFila(); };
    // The attempt measures on the pass's point list, and its heading is
    // compared with the nearest segment's direction along the travel.
    op.DistanzaFila = [this](const TWork&, const TFile& f, double E, double N) {
        const PuntoVicino p = PuntoListaVicino(f.LPtPrg, E, N, 0.0, prolunga());
        return p.Distanza >= 0.0 ? p.Distanza : std::numeric_limits<double>::infinity();
    };
    op.DirezioneFila = [this](const TWork&, const TFile& f, double E, double N, double dir) {
        const PuntoVicino p = PuntoListaVicino(f.LPtPrg, E, N, dir, prolunga());
        return p.Distanza >= 0.0 ? p.DirTratto : nanModoFreeCont();
    };
    return op;
}

std::int32_t ModoFreeCont::VKModFreeContTrovaNuovoNomeFila()
{
    if (!c_.StatoGen)
        return 0;
    return c_.StatoGen->LastPassCodeUsed.fetch_add(1) + 1;
}

void ModoFreeCont::VKModFreeNoContInitPrepara()
{
    const GnssSnapshot g = bordo_.Base().SnapshotAttuale();
    const double e = g.StatoGPS.EstGPSCentro + 10000.0;
    const double n = g.StatoGPS.NordGPSCentro;
    auto w = c_.Base.Lavoro->Scrivi();
    if (!w)
        return;
    // No section records: the section check leaves this pass to the box.
    TFile f;
    f.Num = 0;
    f.PT1 = PuntoContorno(e, n);
    f.PT2 = PuntoContorno(e, n);
    f.LPtPrg = {PuntoContorno(e, n), PuntoContorno(e, n)};
    w->LFile.push_back(std::move(f));
}

void ModoFreeCont::VKModFreeContInitPrepara(bool LavoroRipreso)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    const GnssSnapshot g = bordo_.Base().SnapshotAttuale();
    const TStatoGPS& s = g.StatoGPS;
    const bool conContorno = c.Imp && c.Imp->FaiCont_Free.load();
    double larg = 0.0;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        if (!w->FileDXFDisegnato.empty() && c_.CaricaContornoDXF)
            c_.CaricaContornoDXF(*w, w->FileDXFDisegnato);
        if (c_.StatoGen) {
            if (LavoroRipreso) {
                int ultimo = c_.StatoGen->LastPassCodeUsed.load();
                for (std::size_t i = 0; i < w->LPunti.size(); ++i)
                    ultimo = std::max(ultimo, static_cast<int>(w->LPunti[i].Fila));
                c_.StatoGen->LastPassCodeUsed.store(ultimo);
            } else {
                c_.StatoGen->LastPassCodeUsed.store(-1);
            }
        }
        w->FreeSenzaCont = !conContorno;
        larg = w->Campitor.LargMax;
        if (conContorno) {
            w->Fase = -1;
            w->SubFase = 0;
            w->FilaCorr = -1;
            w->IsWorking = false;
        } else {
            w->Fase = 0;
            w->FileFatte = 1;
        }
    }
    if (conContorno) {
        bordo_.BtInizioCont();
        return;
    }
    VKModFreeNoContInitPrepara();
    if (c.Vista)
        c.Vista->VKElGr.AddObj(tipo_ogg::Start, s.EstLav, s.NordLav, s.Quota, s.Direz, larg, 0, 0,
                               tipo_ogg::ColStartIn, tipo_ogg::ColStartOut, "");
    if (c_.StatoGen)
        c_.StatoGen->LastPassCodeUsed.store(0);
}

ParametriFileFree ModoFreeCont::parametriFile(const GnssSnapshot& g) const
{
    ParametriFileFree p;
    const ContestoAB& c = c_.Base;
    if (c.Imp) {
        p.SecondForAggancio = c.Imp->SecondForAggancio.load();
        p.IntervalRecord = c.Imp->IntervalRecord.load();
        p.FaiCont_Free = c.Imp->FaiCont_Free.load();
        p.Pass_ExtensionMode = c.Imp->Pass_ExtensionMode.load();
    }
    p.PrecPtDistMin = PrecPtDistMin().load();
    p.EstGPSCentro = g.StatoGPS.EstGPSCentro;
    p.NordGPSCentro = g.StatoGPS.NordGPSCentro;
    p.EstLav = g.StatoGPS.EstLav;
    p.NordLav = g.StatoGPS.NordLav;
    p.NuovoNome = [this] { return const_cast<ModoFreeCont*>(this)->VKModFreeContTrovaNuovoNomeFila(); };
    return p;
}

void ModoFreeCont::VKModFreeContCreaFile(std::int64_t IndexPrimoPtCont, int ForceSide)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    const GnssSnapshot g = bordo_.Base().SnapshotAttuale();
    FileFree f;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        if (!(l->Campitor.LargMax > 0.0)) {
            // No width, no offset: the operator is told and the passes stay.
            bordo_.Flash10(kMsgLarghezzaNulla);
            return;
        }
        ParametriFileFree p = parametriFile(g);
        p.Ottimizza = ottimizza(c, *l, true);
        f = CalcolaFileFree(*l, IndexPrimoPtCont, ForceSide, p);
    }
    applicaFile(std::move(f));
}

void ModoFreeCont::applicaFile(FileFree f)
{
    const ContestoAB& c = c_.Base;
    switch (f.Cosa) {
    case FileFree::Esito::PocoPunti:
        bordo_.Flash10("Cannot create new row: too few points");
        return;
    case FileFree::Esito::Invariate:
        return;
    case FileFree::Esito::Cancellata: {
        // The run was no more than a hook attempt: its points go with what
        // they added, as when an attempt is dropped.
        auto w = c.Lavoro->Scrivi();
        if (!w || f.Da >= w->LPunti.size())
            return;
        const std::int32_t fila = w->LPunti[f.Da].Fila;
        VKTogliPuntiTraccia(*w, f.Da);
        if (c.Vista)
            c.Vista->VKElGr.Modifica([fila](CElemVK::Liste& l) {
                while (!l.LAree.empty() && l.LAree.back().NPass == fila)
                    l.LAree.pop_back();
            });
        return;
    }
    case FileFree::Esito::Nuove: {
        // Built aside, swapped in under the exclusive hold.
        auto w = c.Lavoro->Scrivi();
        if (w)
            w->LFile.swap(f.File);
        return;
    }
    }
}

void ModoFreeCont::mostraBarraLed()
{
    const ContestoAB& c = c_.Base;
    if (c.Vista && !c.Vista->Disposizione().Led)
        VKAbilitaBarraLed(*c.Vista, !c.Imp || c.Imp->InfoBarLed.load(), guidaSpenta());
}

void ModoFreeCont::VKModFreeContTerminaFila()
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    ModoAB& base = bordo_.Base();
    const GnssSnapshot g = base.SnapshotAttuale();
    const platform::Tick adesso = base.Adesso();
    base.Suona(403);
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        if (w->Agganciato == kStatoAgganciato)
            base.PuntoForzato(*w, g, kNotaPassEnd, adesso);
        if (!w->LPunti.empty() && c.Vista) {
            const TPunti& u = w->LPunti[w->LPunti.size() - 1];
            c.Vista->VKElGr.AddObj(tipo_ogg::PassEnd, u.Est, u.Nord, 0, u.Dir, 1, 0, 0, tipo_ogg::ColPassEndIn,
                                   tipo_ogg::ColPassEndOut, "");
        }
        w->FileFatte += 1;
    }
    VKModFreeContCreaFile(-1, 0);
    if (c.Vista)
        VKTogliBarraLed(*c.Vista);
    {
        auto w = c.Lavoro->Scrivi();
        if (w) {
            w->Agganciato = kStatoNonAgganciato;
            // The attempt's note must not label the points of a later hook.
            w->NotaDefaultPuntiSalvati.clear();
            ToolExtensionCalc(w->Campitor);
        }
    }
    if (c.Imp && c.Vista && c.Imp->ZoomChange.load()) {
        c.Vista->Zoom_Tractor_Larg.store(c.Imp->ZoomDimNorm.load());
        c.Vista->Zoom_Job_Larg.store(c.Imp->ZoomDimNorm.load());
    }
    base.Salva(true);
}

void ModoFreeCont::VKModFreeContTerminaLavoro()
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro)
        return;
    bordo_.Base().SezioniTutteSpente();
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        w->Campitor.SezAttiveStr = ToolLargStrDisattivaAllSez();
        ToolExtensionCalc(w->Campitor);
        w->Fase = 2;
        w->IsWorking = false;
    }
    if (c.Vista)
        c.Vista->Zoom_Type.store(ZT_Job);
    bordo_.AttendiFineLavoro(kAttesaFineLavoroFree);
}

void ModoFreeCont::eseguiAttese(platform::Tick adesso)
{
    if (!bordo_.FineLavoroScaduta(adesso))
        return;
    const ContestoAB& c = c_.Base;
    ModoAB& base = bordo_.Base();
    if (c.Vista) {
        VKTogliBarraLed(*c.Vista);
        c.Vista->FlashMsg(base.Trad("StrJOBFINISHED"), 0, kDurataMsgModoFreeCont);
    }
    if (c.Barra)
        c.Barra->Clear();
    base.Salva(true);
    if (c.Vista)
        c.Vista->TipoCoord.store(0);
}

void ModoFreeCont::VKModFreeContCommutaGuida()
{
    if (!c_.Base.Programma)
        return;
    const bool spenta = !c_.Base.Programma->DisabledTrackM3.load();
    c_.Base.Programma->DisabledTrackM3.store(spenta);
    if (!spenta && c_.Base.Vista)
        VKTogliBarraLed(*c_.Base.Vista);
}

bool ModoFreeCont::VKModFreeContGestioneAggancio(const GnssSnapshot& g, platform::Tick)
{
    if (guidaSpenta() || !c_.Base.Lavoro)
        return true;
    bool dentro = true;
    {
        auto l = c_.Base.Lavoro->Leggi();
        if (!l || l->FreeSenzaCont)
            return true;
        const double h = dirCorrente(g);
        const double m = l->Campitor.LargMax / 2.0;
        const double E = g.StatoGPS.EstLav, N = g.StatoGPS.NordLav;
        auto in = [&](double e, double n) { return VKModFreeContDentro(l->LContInt, false, e, n); };
        dentro = in(E, N) || in(E + m * std::cos(h + std::numbers::pi / 2), N + m * std::sin(h + std::numbers::pi / 2)) ||
                 in(E + m * std::cos(h - std::numbers::pi / 2), N + m * std::sin(h - std::numbers::pi / 2));
    }
    if (!dentro)
        VKModFreeContTerminaFila();
    return dentro;
}

void ModoFreeCont::VKModFreeContAggancioManuale()
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro || !bordo_.Motore())
        return;
    const GnssSnapshot g = bordo_.Base().SnapshotAttuale();
    const platform::Tick adesso = bordo_.Base().Adesso();
    const CicloAggancio ca = bordo_.Ciclo(g, adesso);
    const double E = g.StatoGPS.EstLav, N = g.StatoGPS.NordLav;
    FilaFreeVicina f;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        f = VKModFreeContFilaVicina(l->LFile, E, N, true);
    }
    double x = 0.0, y = 0.0;
    if (f.Distanza < ca.Imp.PrecDistAggancio) {
        if (f.IndFila >= 0)
            bordo_.Motore()->VKAgganciaAB(ca, f.IndFila, f.P1oP2, false, x, y, false);
        return;
    }
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        f = VKModFreeContFilaVicina(w->LFile, E, N, false);
        if (f.IndFila < 0 || !(f.Distanza < kRaggioManuale))
            return;
        bordo_.Base().Suona(400);
        w->FileFatte -= 1;
        w->LFile[static_cast<std::size_t>(f.IndFila)].Fatta = 0;
    }
    bordo_.Motore()->VKAgganciaAB(ca, f.IndFila, f.P1oP2, false, x, y, false);
}

bool ModoFreeCont::VKModFreeContGestDist_NoContorni(const GnssSnapshot& g, platform::Tick adesso)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro || !c.Programma)
        return false;
    const double L = c.DistAsseSterzo ? c.DistAsseSterzo() : 0.0;
    const double h = dirCorrente(g);
    const double px = g.StatoGPS.EstGPSCentro + L * std::cos(h);
    const double py = g.StatoGPS.NordGPSCentro + L * std::sin(h);
    PuntoVicino p;
    int agganciato = 0;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return false;
        const int i = VKModFreeContTrovaIndiceFila(l->LFile, l->FilaCorr);
        if (i >= 0)
            p = PuntoListaVicino(l->LFile[static_cast<std::size_t>(i)].LPtPrg, px, py, h, prolunga());
        agganciato = l->Agganciato;
    }
    if (p.Distanza < 0.0) {
        // The hooked pass is gone: no stale distance on the light bar.
        c.Programma->DistBarLed.store(nanModoFreeCont());
        return false;
    }
    const double d = distanzaConSegno(p, px, py, h, g.StatoGPS.GetMoveStatus() == kMoveIndietro);
    if (agganciato == kStatoAgganciato && c.Vista && c.Vista->Disposizione().Led &&
        std::fabs(d) < bordo_.Variante().LimiteSuonoFuoriLinea) {
        if (const auto suono = SuonoFuoriLinea(d, adesso, c.Programma->LastSoundTimeHook.load())) {
            bordo_.Base().Suona(*suono);
            c.Programma->LastSoundTimeHook.store(adesso);
        }
    }
    c.Programma->DistBarLed.store(d);
    return true;
}

EsitoSezioniContorno ModoFreeCont::VKModDrittoCont_IsSectionsDentroCont(const GnssSnapshot& g)
{
    ControlloSezioniContorno k;
    k.C = &c_.Base;
    k.Live = &bordo_.SezioniLive();
    k.Passate = &indice_;
    k.Anello = &anello_;
    k.Dir = dirCorrente(g);
    k.Fila = [](const TWork& w, double E, double N) {
        return w.FilaCorr < 0 ? VKModFreeContFilaVicina(w.LFile, E, N, true).IndFila
                              : VKModFreeContTrovaIndiceFila(w.LFile, w.FilaCorr);
    };
    const EsitoSezioniContorno esito = velkor::VKModDrittoCont_IsSectionsDentroCont(k, g);
    // The start pass of a job without contour: a box that drives the
    // sections also drives the passes.
    if (esito.SenzaSezioni && c_.Base.Sezioni && c_.Base.Sezioni->SezioniDaScheda()) {
        VKModFreeContAggancioManuale();
        VKModFreeContTerminaFila();
    }
    return esito;
}

// ---------------------------------------------------------------------------
// The cycle

void ModoFreeCont::VerificaSezioni() { VKModDrittoCont_IsSectionsDentroCont(bordo_.Base().SnapshotAttuale()); }

void ModoFreeCont::AggancioManuale() { VKModFreeContAggancioManuale(); }

void ModoFreeCont::TerminaFila()
{
    if (!c_.Base.Lavoro)
        return;
    int fase = 0;
    {
        auto l = c_.Base.Lavoro->Leggi();
        if (!l)
            return;
        fase = l->Fase;
    }
    if (fase == 1)
        VKModFreeContTerminaFila();
    else if (fase == 0)
        bordo_.ChiudiCont(false);
}

void ModoFreeCont::Passo(const CicloCalcoli& ciclo)
{
    const ContestoAB& c = c_.Base;
    if (!c.Lavoro || !ciclo.Gnss)
        return;
    const GnssSnapshot& g = *ciclo.Gnss;
    const platform::Tick adesso = ciclo.Adesso;
    eseguiAttese(adesso);
    struct Stato {
        int Fase = 0, SubFase = 0, Agganciato = 0, FilaCorr = 0;
        bool SenzaCont = false;
        std::size_t Passate = 0;
    };
    auto leggi = [&](Stato& s) {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return false;
        s = Stato{l->Fase, l->SubFase, l->Agganciato, l->FilaCorr, l->FreeSenzaCont, l->LFile.size()};
        return true;
    };
    Stato s;
    if (!leggi(s))
        return;
    const std::uint8_t moto = g.StatoGPS.GetMoveStatus();
    const bool inMoto = moto != kMoveSconosciuto;
    const bool spenta = guidaSpenta();

    if (s.Fase == -1) {
        const bool mappa = !c.Vista || c.Vista->FormVirtual.load() == kPaginaMappa;
        if (mappa && c.Barra && !c.Barra->Visible())
            bordo_.BtInizioCont();
    }
    if (s.Fase == 0 && inMoto) {
        VKModDrittoCont_IsSectionsDentroCont(g);
        if (s.SenzaCont) {
            if (c.Vista)
                c.Vista->TipoCoord.store(1);
            auto w = c.Lavoro->Scrivi();
            if (w) {
                w->Fase = 1;
                w->SubFase = 1;
            }
        } else if (s.Agganciato == kStatoAgganciato) {
            bordo_.PassoBordo(g, adesso);
        }
        if (!leggi(s))
            return;
    }
    if (s.Fase == 1 && inMoto && s.SubFase == 1 && bordo_.Motore()) {
        if (s.FilaCorr != -1)
            VKModDrittoCont_IsSectionsDentroCont(g);
        const CicloAggancio ca = bordo_.Ciclo(g, adesso);
        const bool guida = moto == kMoveAvanti || moto == kMoveIndietro;
        const bool box = c.AggancioDaBox && c.AggancioDaBox();
        if (s.Agganciato == 0 && !spenta && guida && !box) {
            FilaFreeVicina f;
            bool direzione = false;
            {
                auto l = c.Lavoro->Leggi();
                if (!l)
                    return;
                f = VKModFreeContFilaVicina(l->LFile, g.StatoGPS.EstLav, g.StatoGPS.NordLav, !ca.Imp.AgganciaSempre);
                direzione = f.IndFila >= 0 && f.Distanza < ca.Imp.PrecDistAggancio &&
                            bordo_.Motore()->VKModPtABDirezioneOK(ca, *l, f.IndFila);
            }
            if (direzione) {
                VKModDrittoCont_IsSectionsDentroCont(g);
                if (ca.Imp.AutoHook) {
                    double x = 0.0, y = 0.0;
                    bordo_.Motore()->VKAgganciaAB(ca, f.IndFila, f.P1oP2, true, x, y, true);
                }
            }
        } else if (s.Agganciato >= 1 && s.Agganciato <= 99 && ca.Imp.AutoHook) {
            bordo_.Motore()->VKModPTABAgganciaTentativoContinua(ca);
        } else if (s.Agganciato == kStatoAgganciato) {
            VKModFreeContGestioneAggancio(g, adesso);
        }
        if (!leggi(s))
            return;
    }
    if (s.Agganciato > 0 && inMoto) {
        bordo_.Base().RegistraPuntoOra(g, adesso);
        if (!leggi(s))
            return;
    }
    if (s.Fase == 0 && s.Agganciato == kStatoAgganciato && s.Passate > 0 && s.SubFase > 0 && !spenta) {
        if (bordo_.GestDistSoloContorni(g, adesso))
            mostraBarraLed();
    } else if (s.Fase == 1 && s.FilaCorr != -1 && !spenta && s.Passate > 0) {
        if (VKModFreeContGestDist_NoContorni(g, adesso) && s.Agganciato == kStatoAgganciato)
            mostraBarraLed();
    }
}

} // namespace velkor
