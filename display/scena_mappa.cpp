#include "display/scena_mappa.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"
#include "core/valori_derivati.h"
#include "display/linee_guida.h"
#include "guidance/funzioni_guida.h"
#include "platform/numbers.h"

namespace velkor {

namespace {


double finitoOZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

bool modoPali(int m)
{
    return m == 6 || m == 8;
}

} // namespace

// ---------------------------------------------------------------------------
// Rotated view

RotatedView::RotatedView(double origEst, double origNord, double direzione)
    : e0_(origEst), n0_(origNord), dir_(std::isfinite(direzione) ? direzione : std::numbers::pi / 2.0)
{
    sin_ = std::sin(dir_);
    cos_ = std::cos(dir_);
}

// ---------------------------------------------------------------------------
// View direction

double PiegaSuDirezione(double direzione, double heading)
{
    const double k = std::nearbyint((direzione - heading) / std::numbers::pi);
    return direzione - k * std::numbers::pi;
}

double DirezioneGrafica(const DatiDirezione& d, bool SoloTrattore)
{
    const double heading = d.Pos_Direz;
    double dir = heading;
    if (d.TipoCoord != 0 && d.VKModalita != 7) {
        if (d.Draw_DirGraf) {
            // Without a job there is no line: the heading stays.
            if (d.Work != nullptr) {
                if (VKModalitaDXFAttiva(d.Work))
                    dir = VKAngoloFilaVicina(d.Work, d.LavEst, d.LavNord, heading);
                else
                    dir = TrovaAngolo(d.Work->ModPtA.Est, d.Work->ModPtA.Nord, d.Work->ModPtB.Est,
                                      d.Work->ModPtB.Nord);
            }
            if (d.VKModalita == 4)
                return 0.0;
            bool piega = true;
            if (modoPali(d.VKModalita)) {
                dir = VKAngoloFilaVicina(d.Work, d.LavEst, d.LavNord, heading);
                piega = !d.EscavatoreAttivo;
            }
            if (piega)
                dir = PiegaSuDirezione(dir, heading);
        } else {
            dir = heading + (SoloTrattore ? 0.0 : d.Draw_DirOffset);
        }
    }
    return finitoOZero(dir);
}

// ---------------------------------------------------------------------------
// Extent

std::optional<Extent> TrackExtentCache::Estensione(const TListaPunti& punti)
{
    const std::size_t n = punti.size();
    std::size_t da = contati_;
    if (punti.Generazione() != generazione_) {
        // Points changed: counted again from the last mark before the
        // first changed one (from the start when the list cannot tell).
        const auto cambio = punti.CambiatoDa(generazione_);
        generazione_ = cambio.Generazione;
        da = std::min(da, cambio.Primo);
    }
    da = std::min(da, n);
    if (da < contati_) {
        const std::size_t tacche = std::min(tacche_.size(), da / kTacca);
        tacche_.resize(tacche);
        da = tacche * kTacca;
        if (tacche > 0)
            ext_ = tacche_.back();
    }
    for (std::size_t i = da; i < n; ++i) {
        const TPunti& p = punti[i];
        if (i == 0)
            ext_ = Extent::Punto(p.Est, p.Nord);
        else
            ext_.Allarga(p.Est, p.Nord);
        if ((i + 1) % kTacca == 0 && tacche_.size() == i / kTacca)
            tacche_.push_back(ext_);
        ++letti_;
    }
    contati_ = n;
    if (n == 0)
        return std::nullopt;
    return ext_;
}

Extent EstensioneLavoro(const TWork& Work, const std::vector<RPolygon>& poligono, double lavEst, double lavNord,
                        TrackExtentCache& cache)
{
    Extent e = Extent::Punto(lavEst, lavNord);
    const std::size_t punti = Work.LPunti.size();
    if (const auto pe = cache.Estensione(Work.LPunti))
        e = *pe;
    if (!Work.LstPPali.empty()) {
        e = Extent::Punto(Work.LstPPali.front().Est, Work.LstPPali.front().Nord);
        for (const EntPPali& p : Work.LstPPali)
            e.Allarga(p.Est, p.Nord);
    }
    for (std::size_t i = 0; i < poligono.size(); ++i) {
        if (i == 0 && punti < 4)
            e = Extent::Punto(poligono[i].X, poligono[i].Y);
        else
            e.Allarga(poligono[i].X, poligono[i].Y);
    }
    return e;
}

ZoomModo ZoomPerModo(int Modalita, int Fase, int SubFase)
{
    ZoomModo z;
    switch (Modalita) {
    case 3:
        z.Raddrizzato = (Fase == 0 && SubFase > 0) || (Fase == 3 && SubFase == 1);
        break;
    case 4:
        z.Raddrizzato = (Fase == 0 && SubFase > 0) || (Fase == 1 && SubFase == 1);
        break;
    case 6:
    case 8:
        z.Raddrizzato = Fase == 2 && SubFase == 1;
        z.Memorizza = Fase < 2;
        z.AllargaConLavoro = Fase < 2;
        break;
    case 7:
        z.Raddrizzato = Fase == 2 && SubFase == 1;
        z.Memorizza = false;
        break;
    default:
        z.Raddrizzato = Fase == 2 && SubFase == 1;
        break;
    }
    return z;
}

ViewBox BoxTrattore(bool raddrizzato, double Z, double h, bool zoomCentro, double lavEst, double lavNord)
{
    if (!raddrizzato)
        return {lavEst - Z, lavNord - Z, lavEst + Z, lavNord + Z};
    const double lato = 2.0 * Z + h;
    if (zoomCentro || 6.0 * h < Z)
        return {-lato, -(3.0 * Z + h), lato, 3.0 * Z + h};
    return {-lato, -lato, lato, 4.0 * Z + h};
}

ViewBox BoxLavoro(bool raddrizzato, const Extent& e, double M, const RotatedView& vista)
{
    if (!raddrizzato) {
        const double dx = 0.2 * (e.MaxX - e.MinX);
        const double dy = 0.2 * (e.MaxY - e.MinY);
        return {e.MinX - dx - M, e.MinY - dy - M, e.MaxX + dx + M, e.MaxY + dy + M};
    }
    // All four corners, and the margin outwards: two opposite corners alone
    // leave parts of a turned job out, and once the turn swaps them the
    // margin would shrink the box instead of widening it.
    const ViewPoint c[4] = {vista.DaPiano(e.MinX, e.MinY), vista.DaPiano(e.MaxX, e.MaxY),
                            vista.DaPiano(e.MinX, e.MaxY), vista.DaPiano(e.MaxX, e.MinY)};
    ViewBox b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const ViewPoint& p : c) {
        b.MinX = std::fmin(b.MinX, p.x);
        b.MinY = std::fmin(b.MinY, p.y);
        b.MaxX = std::fmax(b.MaxX, p.x);
        b.MaxY = std::fmax(b.MaxY, p.y);
    }
    return {b.MinX - M, b.MinY - M, b.MaxX + M, b.MaxY + M};
}

ViewBox BoxPausa(double Z, double lavEst, double lavNord, double pausaX, double pausaY)
{
    return {std::fmin(lavEst, pausaX) - Z, std::fmin(lavNord, pausaY) - Z, std::fmax(lavEst, pausaX) + Z,
            std::fmax(lavNord, pausaY) + Z};
}

Extent LeggiEstensioneLavoro(const TWork& Work)
{
    // The four fields are written by the drawing thread alone; read them as
    // atomics so another reader under the shared lock never races it.
    auto& w = const_cast<TWork&>(Work);
    return {std::atomic_ref<double>(w.RilMinX).load(std::memory_order_relaxed),
            std::atomic_ref<double>(w.RilMinY).load(std::memory_order_relaxed),
            std::atomic_ref<double>(w.RilMaxX).load(std::memory_order_relaxed),
            std::atomic_ref<double>(w.RilMaxY).load(std::memory_order_relaxed)};
}

void ScriviEstensioneLavoro(TWork& Work, const Extent& e)
{
    if (LeggiEstensioneLavoro(Work) == e)
        return;
    std::atomic_ref<double>(Work.RilMinX).store(e.MinX, std::memory_order_relaxed);
    std::atomic_ref<double>(Work.RilMinY).store(e.MinY, std::memory_order_relaxed);
    std::atomic_ref<double>(Work.RilMaxX).store(e.MaxX, std::memory_order_relaxed);
    std::atomic_ref<double>(Work.RilMaxY).store(e.MaxY, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Layers

MembroModo MembroDelModo(int Modalita)
{
    switch (Modalita) {
    case 2:
        return MembroModo::CurvAB;
    case 3:
        return MembroModo::DrittoCont;
    case 4:
        return MembroModo::FreeCont;
    case 6:
    case 8:
        return MembroModo::PiantaPali;
    case 7:
        return MembroModo::Autocad;
    default:
        return MembroModo::PTAB;
    }
}

TLivelliScena LivelliPredefiniti()
{
    TLivelliScena l;
    l.DisegnaFile = DisegnaFileNord;
    return l;
}

ScenaMappa::ScenaMappa(TViewPorta& viewPorta, TLivelliScena livelli)
    : viewPorta_(viewPorta), livelli_(std::move(livelli))
{
}

void ScenaMappa::chiama(const LivelloScena& l, DrawSurface& s)
{
    if (l)
        l(s, ctx_);
}

void ScenaMappa::linee(DrawSurface& s, int fatte, int daFare)
{
    if (livelli_.DisegnaFile)
        livelli_.DisegnaFile(s, ctx_, fatte, daFare);
}

void ScenaMappa::zoom(const TDatiScena& d, const ZoomModo& zm)
{
    const double E = d.Pos.Pos_LavEst;
    const double N = d.Pos.Pos_LavNord;
    const double Z = viewPorta_.Zoom_Tractor_Larg.load();
    if (d.Work == nullptr) {
        viewPorta_.Zoom(E - Z, N - Z, E + Z, N + Z);
        return;
    }
    TWork& w = *d.Work;
    Extent e = EstensioneLavoro(w, d.Poligono, E, N, cache_);
    if (zm.AllargaConLavoro || (d.PiantatriceAttiva && w.Fase < 2))
        e.Allarga(E, N);
    if (zm.Memorizza)
        ScriviEstensioneLavoro(w, e);

    ViewBox b;
    const std::uint8_t tipo = viewPorta_.Zoom_Type.load();
    if (w.InPausa) {
        b = BoxPausa(Z, E, N, w.PausaX, w.PausaY);
    } else if ((tipo & ZT_Tractor) != 0) {
        b = BoxTrattore(zm.Raddrizzato, Z, w.Campitor.LargMax / 2.0, d.ZoomCentro, E, N);
    } else if ((tipo & ZT_Job) != 0) {
        b = BoxLavoro(zm.Raddrizzato, LeggiEstensioneLavoro(w), viewPorta_.Zoom_Job_Larg.load(), ctx_.Vista);
    } else {
        return;
    }
    viewPorta_.Zoom(b.MinX, b.MinY, b.MaxX, b.MaxY);
}

void ScenaMappa::allinea(bool raddrizzato)
{
    TParamGraf pg = viewPorta_.PG_Disegno();
    const TVista v = viewPorta_.Vista();
    const double R = pg.Rapporto;
    if (!(R > 0.0) || !std::isfinite(R))
        return;
    // The scale on its step, never below the one asked for: the box still
    // fits, a little smaller.
    const double Rs = ScalaAGradino(R);
    // The middle of the panel stays where it is.
    const double mx = v.Wd / 2.0;
    const double my = v.Hd - 1.0 - v.Hd / 2.0;
    const double cx = v.MinX + mx * R;
    const double cy = v.MinY + my * R;
    // The grid of the straightened view is anchored at the plane's origin:
    // the frame's coordinates plus the turned work point.
    ViewPoint o{0.0, 0.0};
    if (raddrizzato)
        o = RotatedView(0.0, 0.0, ctx_.Vista.Direzione()).DaPiano(ctx_.Vista.OrigEst(), ctx_.Vista.OrigNord());
    const double minX = std::nearbyint((cx - mx * Rs + o.x) / Rs) * Rs - o.x;
    const double minY = std::nearbyint((cy - my * Rs + o.y) / Rs) * Rs - o.y;
    if (!std::isfinite(minX) || !std::isfinite(minY))
        return;
    const double k = Rs / R;
    pg.MaxX = minX + (pg.MaxX - pg.MinX) * k;
    pg.MaxY = minY + (pg.MaxY - pg.MinY) * k;
    pg.MinX = minX;
    pg.MinY = minY;
    pg.Rapporto = Rs;
    viewPorta_.ImpostaPG_Disegno(pg);
}

double ScalaAGradino(double R)
{
    if (!(R > 0.0) || !std::isfinite(R))
        return R;
    constexpr double kGradini = 32.0;  // steps per doubling
    const double k = std::ceil(std::log2(R) * kGradini - 1e-9);
    const double Rs = std::exp2(k / kGradini);
    return Rs >= R ? Rs : std::exp2((k + 1.0) / kGradini);
}

void ScenaMappa::Disegna(DrawSurface& s, const TDatiScena& d)
{
    DatiDirezione dd;
    dd.Pos_Direz = d.Pos.Pos_Direz;
    dd.TipoCoord = viewPorta_.TipoCoord.load();
    dd.VKModalita = d.VKModalita;
    dd.Draw_DirGraf = d.Draw_DirGraf;
    dd.Draw_DirOffset = d.Draw_DirOffset;
    dd.EscavatoreAttivo = d.EscavatoreAttivo;
    dd.Work = d.Work;
    dd.LavEst = d.Pos.Pos_LavEst;
    dd.LavNord = d.Pos.Pos_LavNord;

    // The frame's data live only as long as this call.
    struct Rilascia {
        ContestoScena& c;
        ~Rilascia() { c.Dati = nullptr; }
    };
    ctx_ = ContestoScena{};
    ctx_.Dati = &d;
    const Rilascia rilascia{ctx_};
    ctx_.Work = d.Work;
    ctx_.Pos = d.Pos;
    ctx_.Direzione = DirezioneGrafica(dd, false);
    ctx_.DirezioneSoloTrattore = DirezioneGrafica(dd, true);
    ctx_.Vista = RotatedView(d.Pos.Pos_LavEst, d.Pos.Pos_LavNord, ctx_.Direzione);
    ctx_.TipoCoord = dd.TipoCoord;
    ctx_.DimFileProlunga = DimFileProlunga(VKModalitaDXFAttiva(d.Work), d.SeminatriceParcelleAttiva);
    ZoomModo zm;
    if (d.Work != nullptr) {
        zm = ZoomPerModo(d.Work->Modalita, d.Work->Fase, d.Work->SubFase);
        ctx_.Membro = MembroDelModo(d.Work->Modalita);
    }
    ctx_.Raddrizzato = zm.Raddrizzato;

    zoom(d, zm);
    if (allinea_)
        allinea(zm.Raddrizzato);

    const TVista& v = s.Vista();
    if (!(v.Rapporto > 0.0))
        return;
    // Every layer of the scene draws inside the map panel (the light bar
    // inside its own), however often its primitives attach the canvas.
    const TRect mappa = s.Pannelli().Pnl_Disegno.Area;
    struct RipristinaClip {
        DrawSurface& s;
        std::optional<TRect> prima;
        ~RipristinaClip() { s.ClipLivello(prima); }
    } ripristina{s, s.ClipDelLivello()};
    s.ClipLivello(mappa);
    if (!s.Attacca())
        return;

    disegnaBase(s, d);
    if (d.VKExtendedMode)
        disegnaRover(s, d);
    if (d.Work != nullptr)
        livelliModo(s, d);
    if (modoPali(d.VKModalita))
        chiama(livelli_.DisegnaPiantaPali, s);
    if (d.Volante)
        disegnoVolante(s, d);
    chiama(livelli_.DisegnaPolygon, s);
    chiama(livelli_.DisegnaObj, s);
    chiama(livelli_.DisegnaTrattore, s);
    if (d.Work != nullptr) {
        s.ClipLivello(s.Pannelli().Pnl_Led.Area);
        chiama(livelli_.DisegnaLed, s);
        s.ClipLivello(mappa);
        chiama(livelli_.DisegnaNotaPunti, s);
    }
}

void ScenaMappa::livelliModo(DrawSurface& s, const TDatiScena& d)
{
    const TWork& w = *d.Work;
    const int F = w.Fase;
    const int S = w.SubFase;
    const TLivelliScena& l = livelli_;
    switch (w.Modalita) {
    case 3:
        if (w.InPausa) {
            linee(s, 1, 1);
            if (w.Agganciato > 0)
                chiama(l.DisegnaFilaCorrenteNord, s);
            chiama(l.DisegnaFileDettNord, s);
            scrittaPausa(s, d);
        } else if (F == 0) {
            chiama(S == 0 ? l.DisegnaFilaCorrenteNord : l.VistaRadriz, s);
        } else if (F == 1) {
            chiama(l.DisegnaFileDettNord, s);
            chiama(l.VKModDrittoContDisegnaPtCont, s);
            chiama(l.VKModDrittoContDisegnaTuttePassataProgettoSezioni, s);
        } else if (F == 2) {
            chiama(l.DisegnaFileDettNord, s);
            chiama(l.VKModDrittoContDisegnaPtCont, s);
        } else if (F == 3) {
            chiama(l.VistaRadriz, s);
        } else if (F == 4) {
            chiama(l.DisegnaFileDettNord, s);
        }
        break;
    case 4:
        if (w.InPausa) {
            chiama(l.DisegnaFileDettNord, s);
            if (w.Agganciato > 0)
                chiama(l.DisegnaFilaCorrenteNord, s);
            if (!d.DisabledTrackM3)
                linee(s, 1, 1);
            scrittaPausa(s, d);
        } else if (F == 0) {
            chiama(S == 0 ? l.DisegnaFilaCorrenteNord : l.VistaRadriz, s);
        } else if (F == 1) {
            chiama(l.VistaRadriz, s);
        } else if (F == 2) {
            chiama(l.DisegnaFileDettNord, s);
        }
        break;
    default:
        // Straight AB and every mode built like it (curved AB, pile rows,
        // DXF lines).
        if (w.InPausa) {
            chiama(l.DisegnaFileDettNord, s);
            linee(s, w.Modalita == 2 ? 1 : 0, 1);
            scrittaPausa(s, d);
        } else if (F == 1) {
            chiama(l.DisegnaFilaCorrenteNord, s);
        } else if (F == 2) {
            if (S == 0) {
                chiama(l.DisegnaFileDettNord, s);
                linee(s, 0, 1);
            } else {
                chiama(l.VistaRadriz, s);
            }
        } else if (F == 3) {
            chiama(l.DisegnaFileDettNord, s);
        }
        break;
    }
    if (w.Modalita == 7)
        chiama(l.VKModAutocadDisegnaILDXF, s);
}

namespace {

// The three-armed mark of the base and the receiver points (metres).
void disegnaTreBracci(DrawSurface& s, double x, double y, std::uint32_t colore)
{
    s.TracciaLineaFast1(x, y, x, y + 2.0, 1.0, colore, 150);
    s.TracciaLineaFast1(x, y, x - 1.73, y - 1.0, 1.0, colore, 150);
    s.TracciaLineaFast1(x, y, x + 1.73, y - 1.0, 1.0, colore, 150);
}

} // namespace

void ScenaMappa::disegnaBase(DrawSurface& s, const TDatiScena& d)
{
    if (d.VKModalita == 6 || d.VKModalita == 7 || d.VKModalita == 8 || !d.BasePrevista)
        return;
    ViewPoint p{0.0, 0.0};
    if (ctx_.TipoCoord != 0)
        p = ctx_.Vista.DaPiano(0.0, 0.0);
    const ColoriVista& c = s.Colori();
    s.TracciaCerchioFast(p.x, p.y, 1.0, 2.0, true, 255, 150, rgb(240, 248, 255), c.ColBluAzzurro);
    disegnaTreBracci(s, p.x, p.y, c.ColNeroBianco);
}

void ScenaMappa::disegnaRover(DrawSurface& s, const TDatiScena& d)
{
    if (d.VKModalita == 6 || d.VKModalita == 7 || d.VKModalita == 8 || !d.GnssPresente)
        return;
    ViewPoint ant{d.Pos.Pos_GPSLatEst, d.Pos.Pos_GPSLatNord};
    ViewPoint cen{d.Pos.Pos_GPSCentEst, d.Pos.Pos_GPSCentNord};
    if (ctx_.TipoCoord != 0) {
        ant = ctx_.Vista.DaPiano(ant.x, ant.y);
        cen = ctx_.Vista.DaPiano(cen.x, cen.y);
    }
    const std::uint32_t segno = s.Colori().ColNeroBianco;
    constexpr std::uint32_t kGrigio = 0x808080;
    s.TracciaCerchioFast(ant.x, ant.y, 0.2, 5.0, true, 255, 150, kGrigio, rgb(0, 255, 0));
    disegnaTreBracci(s, ant.x, ant.y, segno);
    s.TracciaCerchioFast(cen.x, cen.y, 0.5, 5.0, true, 255, 150, kGrigio, rgb(0, 128, 0));
    disegnaTreBracci(s, cen.x, cen.y, segno);
    if (!d.DirezionePrecisa)
        s.TracciaLineaFast1(ant.x, ant.y, cen.x, cen.y, 3.0, segno, 150);
}

void ScenaMappa::scrittaPausa(DrawSurface& s, const TDatiScena& d)
{
    try {
        const TRect& pnl = s.Pannelli().Pnl_Disegno.Area;
        const int fase = static_cast<int>(std::fmod(std::nearbyint(d.Ora / 2000.0), 2.0));
        if (s.ScritteAnsi) {
            if (s.ImpostaTestoFast("Times new roman", 125, 0.0, false, false, false) && s.Attacca()) {
                Canvas& vg = s.VG();
                vg.lineWidth(1.0);
                if (fase == 1) {
                    vg.lineColor(rgb(255, 0, 0), 200);
                    vg.fillColor(0xFFFFFF, 180);
                } else {
                    vg.lineColor(0x000000, 200);
                    vg.fillColor(rgb(255, 0, 0), 180);
                }
                vg.textAlignment(AlignH::Center, AlignV::Center);
                vg.text(pnl.Left + pnl.Width() / 2.0, pnl.Top + pnl.Height() - 100.0, d.StrPause);
            }
        } else {
            s.ImpostaTestoDelphi("Tahoma", -125, fase == 0 ? rgb(255, 0, 0) : 0x000000, s.Colori().ColWindowNero,
                                 false, true);
            const double w = s.LarghezzaTestoDelphi(d.StrPause);
            s.ScriviTestoDelphi(static_cast<int>(pnl.Left + (pnl.Width() - w) / 2.0), pnl.Top + pnl.Height() - 200,
                                d.StrPause);
        }
        const TWork& w = *d.Work;
        s.TracciaLineaFast1(w.PausaX, w.PausaY, d.LavEstGnss, d.LavNordGnss, 1.0, rgb(255, 0, 0), 200);
        const double dist = Distanza2D(w.PausaX, w.PausaY, d.LavEstGnss, d.LavNordGnss);
        viewPorta_.CounterMsg(platform::formatFixed(dist, 2) + " m.", 1);
    } catch (...) {
        // The pause text is not worth a frame.
    }
}

void ScenaMappa::disegnoVolante(DrawSurface& s, const TDatiScena& d)
{
    const DatiVolante& v = *d.Volante;
    if (!(v.RaggioVolante > 0.0) || !std::isfinite(v.RaggioVolante) || !std::isfinite(v.AngRuota) ||
        !std::isfinite(v.PosXVolante) || !std::isfinite(v.PosYVolante))
        return;
    const auto prepara = [&](Canvas& vg) {
        if (v.ControSterzata)
            vg.lineColor(rgb(255, 0, 0), 127);
        else
            vg.lineColor(rgb(0, 255, 0), 63);
        vg.lineWidth(40.0);
        vg.noFill();
    };
    const double cx = v.PosXVolante;
    const double cy = v.PosYVolante;
    const double r = v.RaggioVolante - 40.0;
    const double g = v.AngRuota;
    const auto tonda = [](double x) { return std::nearbyint(x); };
    if (!s.Attacca())
        return;
    prepara(s.VG());
    s.VG().ellipse(cx, cy, v.RaggioVolante, v.RaggioVolante);
    if (!s.Attacca())
        return;
    prepara(s.VG());
    s.VG().line(cx - tonda(r * std::cos(g)), cy + tonda(r * std::sin(g)), cx + tonda(r * std::cos(g)),
                cy - tonda(r * std::sin(g)));
    if (!s.Attacca())
        return;
    prepara(s.VG());
    s.VG().line(cx + tonda(40.0 * std::sin(g)), cy + tonda(40.0 * std::cos(g)), cx + tonda(r * std::sin(g)),
                cy + tonda(r * std::cos(g)));
}

LivelloDisegno ScenaMappa::Livello(std::function<TDatiScena(const TDraw&)> dati)
{
    return [this, dati = std::move(dati)](TDraw& t) {
        TDatiScena d = dati ? dati(t) : TDatiScena{};
        d.Pos = t.Pos;
        Disegna(t, d);
    };
}

} // namespace velkor
