#include "display/trattore.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "core/colori_vista.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "guidance/crea_sezioni.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

constexpr double kMezzoPiTrattore = std::numbers::pi / 2.0;
constexpr double kGonRad = std::numbers::pi / 200.0;
constexpr std::uint32_t kBiancoTrattore = 0xFFFFFF;
constexpr std::uint32_t kNeroTrattore = 0x000000;
constexpr std::uint32_t kGrigioTrattore = 0x808080;
constexpr double kStrada = 6.0;  // metres either side of a road polyline

std::uint8_t alfa8(int a)
{
    return static_cast<std::uint8_t>(std::clamp(a, 0, 255));
}

void faccia(DrawSurface& s, PuntoMacchina a, PuntoMacchina b, PuntoMacchina c, PuntoMacchina d, bool bordo,
            std::uint32_t riempi, std::uint32_t colBordo, double spess, int alfa)
{
    s.TracciaFaccia3DPienaFast2(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, bordo, riempi, colBordo, spess, alfa8(alfa));
}

// Distance along the ray from (x, y) in the direction (ux, uy) at which it
// leaves the box; negative when it never passes through it.
double uscitaDalRiquadro(double x, double y, double ux, double uy, double minX, double minY, double maxX,
                         double maxY)
{
    double t0 = 0.0;
    double t1 = std::numeric_limits<double>::infinity();
    const auto lato = [&](double p, double u, double lo, double hi) {
        if (std::fabs(u) < 1e-15)
            return p >= lo && p <= hi;
        double a = (lo - p) / u;
        double b = (hi - p) / u;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    if (!lato(x, ux, minX, maxX) || !lato(y, uy, minY, maxY) || !std::isfinite(t1))
        return -1.0;
    return t1;
}

} // namespace

void DatiTrattore::ImpostaDaProgramma(const Impostazioni& imp, const ProgramState& stato, const ColoriVista& colori,
                                      double SpessTractorVista)
{
    ViewMaster = imp.ViewMaster.load();
    ViewSlave = imp.ViewSlave.load();
    View2Master = imp.View2Master.load();
    View3Master = imp.View3Master.load();
    MostraMirinoTrc = imp.MostraMirinoTrc.load();
    TraspPass = imp.alphaStrisce();
    TransparencyTrac = imp.TransparencyTrac.load();
    GradualColor = imp.GradualColor.load();
    MaxSpeed = imp.MaxSpeed.load();
    RunningHookColor = stato.RunningHookColor.load();
    SpessLineAree = stato.VKSpessLineAree.load();
    ColArancioGiallo = colori.ColArancioGiallo;
    ColViolaGiallo = colori.ColViolaGiallo;
    SpessTractor = SpessTractorVista;
}

// ---------------------------------------------------------------------------
// Placements

PiazzamentoMacchina::PiazzamentoMacchina(const DatiTrattore& d)
    // A view code other than 0 and 1 (a job file can bring one) is taken as
    // the tractor view, as the other layers take it.
    : tipo_(d.TipoCoord == 0 ? 0 : 1), dirM_(d.Pos.Pos_Direz), dirT_(d.Pos.Pos_Direz2), lavX_(d.Pos.Pos_LavEst),
      lavY_(d.Pos.Pos_LavNord), gpsX_(d.Pos.Pos_GPSCentEst), gpsY_(d.Pos.Pos_GPSCentNord), dAntLav_(d.DAntLav)
{
    dir_ = d.G;
    if (tipo_ == 1) {
        dir_ = dirM_ - d.G + kMezzoPiTrattore;
        bx_ = dAntLav_ * std::cos(dir_);
        by_ = dAntLav_ * std::sin(dir_);
    } else {
        bx_ = gpsX_;
        by_ = gpsY_;
    }
    dir_ -= kMezzoPiTrattore;
}

PuntoMacchina PiazzamentoMacchina::Ruota(PuntoMacchina p, double a, double s, PuntoMacchina b)
{
    const double x = p.x * s;
    const double y = p.y * s;
    const double c = std::cos(a);
    const double sn = std::sin(a);
    return {x * c - y * sn + b.x, x * sn + y * c + b.y};
}

PuntoMacchina PiazzamentoMacchina::RicalcoloPosizione(double E, double N) const
{
    if (tipo_ == 0)
        return {E, N};
    return Ruota({E - lavX_, N - lavY_}, dir_ - dirM_ + kMezzoPiTrattore, 1.0, {0.0, 0.0});
}

PuntoMacchina PiazzamentoMacchina::RitornoPosizione(double x, double y) const
{
    if (tipo_ == 1)
        return {x, y};
    return Ruota({x, y}, -(dir_ - dirM_ + kMezzoPiTrattore), 1.0, {lavX_, lavY_});
}

double PiazzamentoMacchina::DirGps() const
{
    return dir_ - dirM_ + dirT_;
}

PuntoMacchina PiazzamentoMacchina::LavRuota(PuntoMacchina p) const
{
    const PuntoMacchina q = Ruota(p, dir_, 1.0, {0.0, 0.0});
    return RitornoPosizione(q.x, q.y);
}

PuntoMacchina PiazzamentoMacchina::GpsRuota(PuntoMacchina p) const
{
    PuntoMacchina q = Ruota(p, DirGps(), 1.0, {bx_, by_});
    if (tipo_ != 0) {
        const PuntoMacchina g = RicalcoloPosizione(gpsX_, gpsY_);
        q.x += g.x + dAntLav_ * std::sin(dir_);
        q.y += g.y - dAntLav_ * std::cos(dir_);
    }
    return q;
}

void RunningColorAlternativo(std::uint32_t& Colore, const TPunti& punto, bool attivo)
{
    if (attivo)
        Colore = static_cast<std::uint32_t>(punto.RunningColor) & 0xFFFFFF;
}

void FinalColorAlternativo(std::uint32_t& Colore, const TPunti& punto, bool attivo)
{
    if (attivo)
        Colore = static_cast<std::uint32_t>(punto.FinalColor) & 0xFFFFFF;
}

// ---------------------------------------------------------------------------
// Marker state

int StatoMarcatori(const DatiTrattore& d, bool dentroTratto)
{
    switch (d.VKModalita) {
    case 6:
    case 8:
        return 1;
    case 7:
        return dentroTratto ? 1 : -1;
    default:
        return d.AutosteerAttivo || d.PiantatriceAttiva || d.RaccogliFruttaAttiva ? 1 : 0;
    }
}

// ---------------------------------------------------------------------------
// DXF stretches

bool PuntoNelPoligono(double x, double y, const std::vector<double>& xy)
{
    const std::size_t n = xy.size() / 2;
    if (n < 3)
        return false;
    bool dentro = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = xy[2 * i], yi = xy[2 * i + 1];
        const double xj = xy[2 * j], yj = xy[2 * j + 1];
        if ((yi > y) != (yj > y)) {
            const double xc = xj + (y - yj) * (xi - xj) / (yi - yj);
            if (x < xc)
                dentro = !dentro;
        }
    }
    return dentro;
}

void TrattiDXF::aggiorna(const TWork& w)
{
    const std::vector<std::string>& lista = w.DXFVertexPolylineList;
    std::size_t h = lista.size();
    const std::hash<std::string> hs;
    for (const std::string& r : lista)
        h = h * 1000003u ^ hs(r);
    if (valida_ && lavoro_ == &w && impronta_ == h && conteggio_ == lista.size())
        return;
    lavoro_ = &w;
    impronta_ = h;
    conteggio_ = lista.size();
    valida_ = true;
    ++analisi_;
    polilinee_.clear();

    // Consecutive entries with the same polyline number form one polyline;
    // each polyline starts a polygon of its own.
    bool aperta = false;
    for (const std::string& riga : lista) {
        std::string_view campi[6];
        std::size_t quanti = 0;
        std::string_view resto = riga;
        while (quanti < 6) {
            const std::size_t bar = resto.find('|');
            campi[quanti++] = resto.substr(0, bar);
            if (bar == std::string_view::npos)
                break;
            resto.remove_prefix(bar + 1);
        }
        if (quanti < 6)
            continue;
        const std::string numero(campi[5]);
        if (!aperta || polilinee_.back().Numero != numero) {
            polilinee_.emplace_back();
            polilinee_.back().Numero = numero;
            polilinee_.back().Tipo = campi[1].empty() ? '\0' : campi[1].front();
            aperta = true;
        }
        Polilinea& p = polilinee_.back();
        p.Nome = std::string(campi[0]) + "|" + numero;
        const auto e = platform::parseReal(campi[2]);
        const auto n = platform::parseReal(campi[3]);
        if (!e || !n || !std::isfinite(*e) || !std::isfinite(*n))
            continue;
        p.xy.push_back(*e);
        p.xy.push_back(*n);
    }
    for (Polilinea& p : polilinee_) {
        p.minX = p.minY = std::numeric_limits<double>::infinity();
        p.maxX = p.maxY = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i + 1 < p.xy.size(); i += 2) {
            p.minX = std::min(p.minX, p.xy[i]);
            p.maxX = std::max(p.maxX, p.xy[i]);
            p.minY = std::min(p.minY, p.xy[i + 1]);
            p.maxY = std::max(p.maxY, p.xy[i + 1]);
        }
    }
}

const std::vector<TrattiDXF::Polilinea>& TrattiDXF::Polilinee(const TWork& w)
{
    aggiorna(w);
    return polilinee_;
}

bool TrattiDXF::AttivaTriangolo(TWork& w, double x, double y)
{
    aggiorna(w);
    std::string nome;
    bool trovato = false;
    for (const Polilinea& p : polilinee_) {
        if (p.xy.size() / 2 <= 2)
            continue;
        if (x < p.minX || x > p.maxX || y < p.minY || y > p.maxY)
            continue;
        if (PuntoNelPoligono(x, y, p.xy)) {
            nome = p.Nome;
            trovato = true;
            break;
        }
    }
    if (w.DXFTracciamento != 2 && w.Fase != 3) {
        ImpostaTracciamentoDXF(w, trovato ? -1 : 1, nome);
    }
    return trovato;
}

bool TrattiDXF::AttivaTriangoloPro(TWork& w, double x, double y)
{
    aggiorna(w);
    std::string nomeA;
    std::string nomeC;
    for (const Polilinea& p : polilinee_) {
        const std::size_t n = p.xy.size() / 2;
        if (n == 0)
            continue;
        if (p.Tipo == 'A' && nomeA.empty() && n > 2 && x >= p.minX && x <= p.maxX && y >= p.minY &&
            y <= p.maxY && PuntoNelPoligono(x, y, p.xy))
            nomeA = p.Nome;
        if (p.Tipo == 'C' && nomeC.empty() && w.DXFStrade == 1 && n >= 2 && x >= p.minX - kStrada &&
            x <= p.maxX + kStrada && y >= p.minY - kStrada && y <= p.maxY + kStrada) {
            // The polyline is closed back to its first vertex unless it ends there.
            const bool chiusa = p.xy[0] == p.xy[2 * (n - 1)] && p.xy[1] == p.xy[2 * (n - 1) + 1];
            const std::size_t lati = chiusa ? n - 1 : n;
            for (std::size_t i = 0; i < lati; ++i) {
                const std::size_t j = (i + 1) % n;
                const double x1 = p.xy[2 * i], y1 = p.xy[2 * i + 1];
                const double x2 = p.xy[2 * j], y2 = p.xy[2 * j + 1];
                const bool nelRiquadro = x >= std::min(x1, x2) - kStrada && x <= std::max(x1, x2) + kStrada &&
                                         y >= std::min(y1, y2) - kStrada && y <= std::max(y1, y2) + kStrada;
                if (nelRiquadro && DistPSegmento(x, y, x1, y1, x2, y2) < kStrada) {
                    nomeC = p.Nome;
                    break;
                }
            }
        }
        if (!nomeA.empty() && (!nomeC.empty() || w.DXFStrade != 1))
            break;
    }
    if (std::abs(w.DXFTracciamento) == 1 && w.Fase != 3) {
        ImpostaTracciamentoDXF(w, nomeA.empty() ? 1 : -1, nomeA);
    }
    return !nomeA.empty() || !nomeC.empty();
}

// ---------------------------------------------------------------------------
// Drawing

void DisegnoTrattore::passataInCorso(DrawSurface& s, const TWork& w, const TPunti& P, const DatiTrattore& d,
                                     const PiazzamentoMacchina& pm)
{
    const std::string_view larghezze = w.Campitor.LargSezStr;
    const int strisce = ToolLargDentiNum(P.LargAttStr.view(), larghezze);
    const PuntoMacchina XP = pm.RicalcoloPosizione(P.Est, P.Nord);
    double DirP = -P.Dir * kGonRad;
    if (pm.VistaTrattore())
        DirP = pm.Dir() - d.Pos.Pos_Direz + kMezzoPiTrattore - P.Dir * kGonRad;
    const std::size_t indice = w.LPunti.size() == 0 ? 0 : w.LPunti.size() - 1;
    for (int i = 1; i <= strisce; ++i) {
        double sx = 0.0;
        double dx = 0.0;
        ToolLarg1Dente(P.LargAttStr.view(), larghezze, i, sx, dx);
        int alfa = d.TraspPass;
        std::uint32_t col = w.Agganciato == 100 ? d.RunningHookColor : d.ColArancioGiallo;
        if (d.GradualColor && d.MaxSpeed != 0)
            alfa = AlfaVelocita(P.Velocita, d.MaxSpeed, d.TraspPass);
        RunningColorAlternativo(col, P, d.ColoriDaPunti);
        const PuntoMacchina c1 = pm.LavRuota({dx, 0.0});
        const PuntoMacchina c2 = pm.LavRuota({sx, 0.0});
        const PuntoMacchina c3 = PiazzamentoMacchina::Ruota({sx, 0.0}, DirP, 1.0, XP);
        const PuntoMacchina c4 = PiazzamentoMacchina::Ruota({dx, 0.0}, DirP, 1.0, XP);
        if (d.FacciaPandrel || d.FacciaMalattie) {
            FacciaStriscia f;
            f.X1 = pm.Base().x;
            f.Y1 = pm.Base().y;
            f.X2 = XP.x;
            f.Y2 = XP.y;
            f.Dir1 = pm.Dir();
            f.Dir2 = DirP;
            f.Iniz = sx;
            f.Fine = dx;
            const double a[8] = {c1.x, c1.y, c2.x, c2.y, c3.x, c3.y, c4.x, c4.y};
            std::copy(std::begin(a), std::end(a), std::begin(f.Angoli));
            f.Punto = indice;
            if (d.FacciaPandrel && d.FacciaPandrel(f))
                continue;
            if (d.FacciaMalattie && d.FacciaMalattie(f))
                continue;
        }
        const std::uint32_t bordo = col == kBiancoTrattore ? kBiancoTrattore : w.Agganciato > 99 ? kNeroTrattore : kGrigioTrattore;
        faccia(s, c1, c2, c3, c4, true, col, bordo, d.SpessLineAree, alfa);
    }
}

void DisegnoTrattore::tracciaPosizione(DrawSurface& s, const DatiTrattore& d, const PiazzamentoMacchina& pm,
                                       std::uint32_t col, bool freccia, std::string_view testo, double est,
                                       double nord, double dir)
{
    const TVista& v = s.Vista();
    const PuntoMacchina p = pm.RicalcoloPosizione(est, nord);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !(v.Rapporto > 0.0))
        return;
    const double px = v.RXPixel(p.x);
    const double py = v.RYPixel(p.y);
    double angolo = -(dir + kMezzoPiTrattore);
    if (pm.VistaTrattore())
        angolo -= pm.Dir() - d.Pos.Pos_Direz + kMezzoPiTrattore;
    const bool fissa = d.EscavatoreAbilitato && d.CroceFissa;
    if (fissa)
        angolo = 0.0;
    const bool conFreccia = freccia && !fissa;
    const double c = std::cos(angolo);
    const double sn = std::sin(angolo);
    const auto glifo = [&](double gx, double gy) -> std::pair<double, double> {
        gx *= 20.0;
        gy *= 20.0;
        return {px + gx * c - gy * sn, py + gx * sn + gy * c};
    };
    if (!s.Attacca())
        return;
    Canvas& vg = s.VG();
    vg.lineWidth(freccia && fissa ? 2.0 : 1.0);
    vg.lineColor(col, 255);
    vg.fillColor(col, 160);
    const auto [ax, ay] = glifo(-4, 0);
    const auto [bx, by] = glifo(4, 0);
    const auto [cx, cy] = glifo(0, -4);
    const auto [dx, dy] = glifo(0, 4);
    vg.line(ax, ay, bx, by);
    vg.line(cx, cy, dx, dy);
    if (conFreccia) {
        const auto [x0, y0] = glifo(0, 0);
        const auto [x1, y1] = glifo(-1, -1);
        const auto [x2, y2] = glifo(0, 3);
        const auto [x3, y3] = glifo(1, -1);
        const double xy[] = {x0, y0, x1, y1, x2, y2, x3, y3};
        vg.polygon(xy);
    } else if (!freccia) {
        vg.ellipse(px, py, 20.0, 20.0);
    }
    if (!testo.empty() && vg.font("TAHOMA", 30, false, false, 0.0)) {
        vg.noLine();
        vg.fillColor(col, 160);
        vg.textAlignment(AlignH::Left, AlignV::Bottom);
        vg.text(px + 20.0, py + 20.0, testo);
    }
}

void DisegnoTrattore::marcatori(DrawSurface& s, const DatiTrattore& d, const PiazzamentoMacchina& pm, int stato)
{
    const TPosizioneFrame& P = d.Pos;
    const double DirM = P.Pos_Direz;
    const double DirT = P.Pos_Direz2;
    const double dirRuota = DirT + (d.AutosteerAttivo ? d.AngRuotaGuida : d.RotazioneRuote);
    const bool freccia = stato == 1;
    if (d.ViewMaster)
        tracciaPosizione(s, d, pm, 0x000080, false, "M", P.Pos_GPSLatEst, P.Pos_GPSLatNord, DirM);
    if (d.ViewSlave && d.UsePreciseDir)
        tracciaPosizione(s, d, pm, 0x008000, false, "S", P.Pos_SlaveEst, P.Pos_SlaveNord, DirM);
    if (d.View2Master && d.DoppioAttivo)
        tracciaPosizione(s, d, pm, 0x800080, false, "M2", d.DoppioEst, d.DoppioNord, DirM);
    if (d.View3Master && d.TriploAttivo)
        tracciaPosizione(s, d, pm, 0x800080, false, "M3", d.TriploEst, d.TriploNord, DirM);
    const std::uint32_t colLavoro = d.EscavatoreAbilitato && d.PosizioneTerra ? 0x000000 : 0x0000FF;
    tracciaPosizione(s, d, pm, colLavoro, freccia, "", P.Pos_LavEst, P.Pos_LavNord, DirM);
    if (d.EscavatoreAbilitato && d.CabinaAssente)
        return;
    const bool centro = std::fabs(d.DAntLav) > 1e-7;
    if (centro)
        tracciaPosizione(s, d, pm, 0xFF0000, freccia, "", P.Pos_GPSCentEst, P.Pos_GPSCentNord, DirT);
    if (d.DAntAsse > 1e-7)
        tracciaPosizione(s, d, pm, centro ? 0x808000 : 0x00A5FF, freccia, "",
                         P.Pos_GPSCentEst + d.DAntAsse * std::cos(DirT), P.Pos_GPSCentNord + d.DAntAsse * std::sin(DirT),
                         dirRuota);
}

void DisegnoTrattore::trattoreIntero(DrawSurface& s, const TWork* w, const TPunti* ultimo, const DatiTrattore& d,
                                     const PiazzamentoMacchina& pm)
{
    const int traspTr = d.TransparencyTrac ? d.TraspPass : 255;
    const double dirRuota = d.RotazioneRuote + pm.DirGps();
    const double DP_Sterz = d.DAntAsse + 1.0;
    const double DP_Muso = DP_Sterz + d.DAntLav;
    const double DP_Retro = DP_Muso - kLungTratt;
    const double H = kLargTratt / 2.0;
    const double R = DP_Retro - d.DAntLav;
    const double M = DP_Muso - d.DAntLav;

    // Implement sections and the bar across them.
    if (w != nullptr && ultimo != nullptr) {
        const std::string_view larghezze = w->Campitor.LargSezStr;
        const int strisce = ToolLargDentiNum(ultimo->LargAttStr.view(), larghezze);
        const PuntoMacchina gancio = pm.GpsRuota({0.0, 0.0});
        for (int i = 1; i <= strisce; ++i) {
            double sx = 0.0, dx = 0.0;
            ToolLarg1Dente(ultimo->LargAttStr.view(), larghezze, i, sx, dx);
            const PuntoMacchina a = pm.LavRuota({dx, 0.0});
            const PuntoMacchina b = pm.LavRuota({sx, 0.0});
            faccia(s, a, b, gancio, gancio, false, 0xFFFF00, 0, 0.0, d.TraspPass);
        }
        for (int i = 1; i <= strisce; ++i) {
            double sx = 0.0, dx = 0.0;
            ToolLarg1Dente(ultimo->LargAttStr.view(), larghezze, i, sx, dx);
            const PuntoMacchina a = pm.LavRuota({dx, 0.0});
            const PuntoMacchina b = pm.LavRuota({sx, 0.0});
            s.TracciaLineaFast1(a.x, a.y, b.x, b.y, 2.0, 0xFF0000, alfa8(traspTr));
        }
    }
    if (w != nullptr) {
        const PuntoMacchina a = pm.GpsRuota({0.0, -0.3});
        const PuntoMacchina b = pm.LavRuota({0.0, 0.2});
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, 2.0, 0xFF0000, alfa8(traspTr));
    }

    // Front wheels, steered.
    const double yRuota = DP_Muso - kLargRuota / 2.0 - d.DAntLav;
    const double xs[2][2] = {{-kProfRuota, 0.0}, {0.0, kProfRuota}};
    const double xc[2] = {-H + kProfRuota, H - kProfRuota};
    for (int k = 0; k < 2; ++k) {
        const PuntoMacchina centro = pm.GpsRuota({xc[k], yRuota});
        const auto ang = [&](double x, double y) { return PiazzamentoMacchina::Ruota({x, y}, dirRuota, 1.0, centro); };
        faccia(s, ang(xs[k][0], -kLargRuota / 2.0), ang(xs[k][1], -kLargRuota / 2.0), ang(xs[k][1], kLargRuota / 2.0),
               ang(xs[k][0], kLargRuota / 2.0), true, 0xC0C0C0, kNeroTrattore, 2.0 * d.SpessTractor, traspTr);
    }

    // Body.
    struct Faccia {
        double p[8];
        std::uint32_t col;
    };
    const Faccia corpo[] = {
        {{-H, R, H, R, H, R + 1.8, -H, R + 1.8}, 0x0000FF},
        {{-H + 0.4, R, H - 0.4, R, H - 0.4, R + 1.8, -H + 0.4, R + 1.8}, 0xFFFF00},
        {{-H + 0.4, R, H - 0.4, R, H - 0.6, R + 1.6, -H + 0.6, R + 1.6}, 0x000080},
        {{-H + 0.5, R + 1.8, H - 0.5, R + 1.8, H - 0.7, M, -H + 0.7, M}, 0x0000FF},
        {{-H + 0.6, R + 1.8, H - 0.6, R + 1.8, H - 0.9, M - 0.2, -H + 0.9, M - 0.2}, 0x00FFFF},
        {{0.0, -0.3, 0.3, 0.0, 0.0, 0.3, -0.3, 0.0}, 0xFFFFFF},
    };
    for (const Faccia& f : corpo)
        faccia(s, pm.GpsRuota({f.p[0], f.p[1]}), pm.GpsRuota({f.p[2], f.p[3]}), pm.GpsRuota({f.p[4], f.p[5]}),
               pm.GpsRuota({f.p[6], f.p[7]}), true, f.col, kNeroTrattore, d.SpessTractor, traspTr);

    // Work point and antennas: 0.2 m diamonds.
    faccia(s, pm.LavRuota({0.0, -0.2}), pm.LavRuota({0.2, 0.0}), pm.LavRuota({0.0, 0.2}), pm.LavRuota({-0.2, 0.0}),
           true, 0xFF0000, kNeroTrattore, d.SpessTractor, traspTr);
    const auto diamante = [&](double est, double nord, std::uint32_t col) {
        const PuntoMacchina c = pm.RicalcoloPosizione(est, nord);
        const auto q = [&](double x, double y) { return PiazzamentoMacchina::Ruota({x, y}, pm.Dir(), 1.0, c); };
        faccia(s, q(0.0, -0.2), q(0.2, 0.0), q(0.0, 0.2), q(-0.2, 0.0), true, col, kNeroTrattore, d.SpessTractor, traspTr);
    };
    if (d.ViewMaster)
        diamante(d.EstGPSLat, d.NordGPSLat, 0x000080);
    if (d.ViewSlave && d.UsePreciseDir)
        diamante(d.EstSlave, d.NordSlave, 0x008000);
    if (d.View2Master && d.DoppioAttivo)
        diamante(d.DoppioEst, d.DoppioNord, 0x000080);
    if (d.View3Master && d.TriploAttivo)
        diamante(d.TriploEst, d.TriploNord, 0x000080);

    // The sight ahead of the machine, to the edge of the view.
    if (w != nullptr && d.FaseLavorazione && d.MostraMirinoTrc) {
        const TVista& v = s.Vista();
        const double wv = 4.0 * v.Rapporto;
        const double h = std::min(DP_Sterz, 1.0);
        const double yInizio = DP_Sterz + 1.5;
        faccia(s, pm.GpsRuota({-wv, yInizio}), pm.GpsRuota({wv, yInizio}), pm.GpsRuota({h, DP_Sterz}),
               pm.GpsRuota({-h, DP_Sterz}), false, d.ColViolaGiallo, 0, 0.0, 80);
        // Where the sight's axis leaves the view, measured along the machine.
        const PuntoMacchina o = pm.GpsRuota({0.0, 0.0});
        const PuntoMacchina avanti = pm.GpsRuota({0.0, 1.0});
        const double ux = avanti.x - o.x;
        const double uy = avanti.y - o.y;
        const double minX = v.PXReale(0);
        const double maxX = v.PXReale(s.BmpXVG().width());
        const double minY = v.PYReale(s.BmpXVG().height());
        const double maxY = v.PYReale(0);
        double yFine = uscitaDalRiquadro(o.x, o.y, ux, uy, minX, minY, maxX, maxY);
        if (pm.VistaTrattore() && yFine >= 0.0)
            yFine = std::min(yFine, maxY / 1.5);
        if (yFine > yInizio)
            faccia(s, pm.GpsRuota({-wv, yInizio}), pm.GpsRuota({wv, yInizio}), pm.GpsRuota({wv, yFine}),
                   pm.GpsRuota({-wv, yFine}), false, d.ColViolaGiallo, 0, 0.0, 80);
        s.VG().lineCap(LineCap::Butt);
    }
}

void DisegnoTrattore::DisegnaTrattore(DrawSurface& s, TWork* w, const DatiTrattore& d)
{
    const PiazzamentoMacchina pm(d);

    // The last point, copied once: the computation thread may append
    // meanwhile, and nothing here reads the list by index again.
    TPunti ultimo;
    bool conUltimo = false;
    if (w != nullptr) {
        const std::size_t n = std::min(w->LPunti.size(), d.PuntiCopertura);
        if (n > 0) {
            ultimo = w->LPunti[n - 1];
            conUltimo = true;
        }
    }

    if (w != nullptr && conUltimo && d.MoveStatus != 0 && w->Agganciato > 0 && !w->InPausa)
        passataInCorso(s, *w, ultimo, d, pm);

    // The DXF stretch test always looks at the vehicle centre in plane
    // metres, whatever the view.
    bool dentro = false;
    if (d.VKModalita == 7 && w != nullptr) {
        dentro = d.SubModalita == 17 ? tratti_.AttivaTriangoloPro(*w, d.Pos.Pos_GPSCentEst, d.Pos.Pos_GPSCentNord)
                                     : tratti_.AttivaTriangolo(*w, d.Pos.Pos_GPSCentEst, d.Pos.Pos_GPSCentNord);
    }
    const int stato = StatoMarcatori(d, dentro);
    ultimoStato_ = stato;
    if (stato != 0)
        marcatori(s, d, pm, stato);
    else
        trattoreIntero(s, w, conUltimo ? &ultimo : nullptr, d, pm);
}

} // namespace velkor
