#include "guidance/contorno_campo.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "core/funzioni_math.h"
#include "core/stringhe.h"
#include "guidance/crea_sezioni.h"
#include "guidance/poligoni.h"
#include "guidance/salva_punto.h"

namespace velkor {

namespace {

constexpr double kDistanzaFittizia = 10000.0; // m east of the machine
constexpr double kChiuso = 0.1;               // m: a run that ends where it began
constexpr int kRipuliture = 10;               // further loop-removal rounds at most
constexpr std::int64_t kPuntiCortaContorno = 10;

TPunti copiaPosizione(const TPunti& p) { return PuntoContorno(p.Est, p.Nord, p.Quota); }

// Track point i moved `dist` along `ang`, keeping its height.
TPunti spostato(const TPunti& p, double ang, double dist)
{
    return PuntoContorno(p.Est + dist * std::cos(ang), p.Nord + dist * std::sin(ang), p.Quota);
}

void chiudiAnello(std::vector<TPunti>& r)
{
    if (!r.empty())
        r.push_back(copiaPosizione(r.front()));
}

} // namespace

TPunti PuntoContorno(double E, double N, double Q, double dirGon)
{
    TPunti p;
    p.Est = E;
    p.Nord = N;
    p.Quota = Q;
    p.Dir = dirGon;
    return p;
}

bool VKModFreeContDentro(const std::vector<TPunti>& LCont, bool senzaContorno, double PEst, double PNord)
{
    if (senzaContorno)
        return true;
    return PntInsideAnello(LCont, PEst, PNord) != CPolig::kFuori;
}

// ---- start zone

EsitoZona PassoZonaPartenza(std::vector<TFile>& anelli, const TPunti& ultimo, std::int64_t indiceUltimo,
                            double E, double N, double largMax)
{
    if (anelli.empty()) {
        TFile r;
        r.Num = static_cast<std::int32_t>(indiceUltimo);
        r.Fatta = 0;
        r.First = copiaPosizione(ultimo);
        anelli.push_back(std::move(r));
        return EsitoZona::PrimoAnello;
    }
    TFile& r = anelli.back();
    const double d = Distanza2D(E, N, r.First.Est, r.First.Nord);
    const double zona = 3.0 * largMax;
    if (d > zona && r.Fatta == 0) {
        r.Fatta = 1;
        return EsitoZona::Uscita;
    }
    if (d < zona && r.Fatta == 1) {
        if (r.Tmp == 0) {
            r.Tmp = 1;
            return EsitoZona::Rientro;
        }
        return EsitoZona::AncoraDentro;
    }
    return EsitoZona::Nulla;
}

// ---- rings

std::int64_t InizioUltimoGiro(const TWork& w, double largMax)
{
    const std::int64_t N = static_cast<std::int64_t>(w.LPunti.size()) - 1;
    if (N < 1)
        return std::max<std::int64_t>(N, 0);
    const TPunti fine = w.LPunti[static_cast<std::size_t>(N)];
    const double zona = 3.0 * largMax;
    std::int64_t best = N;
    double minDist = 100000.0;
    int stato = -1;
    for (std::int64_t i = N - 1; i >= 0; --i) {
        const TPunti& p = w.LPunti[static_cast<std::size_t>(i)];
        const double D = Distanza2D(p.Est, p.Nord, fine.Est, fine.Nord);
        if (D > zona && stato == -1)
            stato = 0;
        else if (D > zona && stato == 2)
            break;
        else if (D < zona && stato == 1)
            stato = 2;
        if (D < minDist && stato >= 0) {
            if (stato == 0)
                stato = 1;
            best = i;
            minDist = D;
        }
    }
    return best;
}

void PulisciPassata(std::vector<TPunti>& lista, int prolunga, const ContestoOttimizza& ctx)
{
    if (!OttimizzaPassata(lista, prolunga, ctx))
        return;
    for (int k = 0; k < kRipuliture && OttimizzaPassata(lista, 0, ctx); ++k) {
    }
}

std::optional<AnelliContorno> CalcolaAnelliContorno(const TWork& w, const ParametriAnelli& p)
{
    const std::int64_t n = static_cast<std::int64_t>(w.LPunti.size());
    if (n < 3)
        return std::nullopt;
    AnelliContorno a;
    a.ContOrario = VKSensoPercContornoOrario(w);
    const std::int64_t N = n - 1;
    const TDatiAttrezzo& tool = w.Campitor;
    const double dirLato = a.ContOrario ? -std::numbers::pi / 2.0 : std::numbers::pi / 2.0;
    const double largInter = -tool.LargMax / 2.0;
    double largEster = tool.LargMax / 2.0;
    const std::string_view primo = tool.SezPrimaPass;
    if ((primo.starts_with("<LEFT>") && !a.ContOrario) || (primo.starts_with("<RIGHT>") && a.ContOrario)) {
        largEster = 0.0;
        if (ToolTypeSection(tool) == 1) {
            std::string s;
            for (char c : tool.LargSezStr)
                if (c != 'F' && c != 'T')
                    s += c;
            largEster = FVal(s.substr(0, s.find('#')));
        }
    }
    // Outward is h(i) - dirLato; a negative offset goes inward.
    auto anello = [&](std::int64_t i, double off) {
        const double h = TrovaDirezioneMediaPt(w, i, p.PrecPtDistMin);
        return spostato(w.LPunti[static_cast<std::size_t>(i)], h - dirLato, off);
    };
    const std::vector<TFile>& rec = w.LPassateCont;
    if (rec.size() == 1) {
        for (std::int64_t i = 0; i < N; ++i) {
            a.Int.push_back(anello(i, largInter));
            a.Est.push_back(anello(i, largEster));
        }
        a.IndexPrimoPtCont = 0;
    } else if (rec.size() > 1) {
        a.IndexPrimoPtCont = InizioUltimoGiro(w, tool.LargMax);
        for (std::int64_t i = a.IndexPrimoPtCont; i <= N; ++i)
            a.Int.push_back(anello(i, largInter));
        const std::int64_t E = std::clamp<std::int64_t>(rec[1].Num, 0, N - 1);
        for (std::int64_t i = 0; i <= E; ++i)
            a.Est.push_back(anello(i, largEster));
        a.Est.push_back(anello(E, largEster));
    }
    chiudiAnello(a.Int);
    chiudiAnello(a.Est);
    PulisciPassata(a.Est, 0, p.Ottimizza);
    PulisciPassata(a.Int, 0, p.Ottimizza);
    a.Misure = VKCalcolaAreaPerim(a.Est);
    return a;
}

// ---- offsets of a run

std::vector<TPunti> OffsetTraccia(const TWork& w, std::int64_t da, std::int64_t a, double dist, double lato,
                                  double giroGon, bool chiuso, double precPtDistMin)
{
    std::vector<TPunti> r;
    if (da < 0 || a >= static_cast<std::int64_t>(w.LPunti.size()) || da > a)
        return r;
    r.reserve(static_cast<std::size_t>(a - da + 2));
    for (std::int64_t i = da; i <= a; ++i) {
        const TPunti& p = w.LPunti[static_cast<std::size_t>(i)];
        const double h = TrovaDirezioneMediaPt(w, i, precPtDistMin);
        TPunti q = spostato(p, h + lato, dist);
        q.Dir = p.Dir + giroGon;
        r.push_back(q);
    }
    if (chiuso) {
        TPunti q = r.front();
        q.Dir = r.back().Dir;
        r.push_back(q);
    }
    return r;
}

std::int64_t InizioAnelloFinito(const std::vector<TFile>& anelli)
{
    const std::size_t K = anelli.size();
    if (K == 0)
        return 0;
    if (anelli[K - 1].Fatta == 2)
        return anelli[K - 1].Num;
    return K < 2 ? 0 : anelli[K - 2].Num;
}

std::optional<TFile> CalcolaLineaAnello(const TWork& w, std::int32_t numero, double precPtDistMin,
                                        const ContestoOttimizza& ott, double E, double N, double Q, double gon)
{
    const std::int64_t S = std::max<std::int64_t>(0, InizioAnelloFinito(w.LPassateCont));
    const std::int64_t ultimo = static_cast<std::int64_t>(w.LPunti.size()) - 1;
    if (ultimo < S + 3)
        return std::nullopt;
    const TPunti& ps = w.LPunti[static_cast<std::size_t>(S)];
    const TPunti& pn = w.LPunti[static_cast<std::size_t>(ultimo)];
    const bool chiuso = Distanza2D(ps.Est, ps.Nord, pn.Est, pn.Nord) < kChiuso;
    const bool internoADestra = VKSensoPercContornoOrario2(w, S, ultimo);
    const double lato = internoADestra ? -std::numbers::pi / 2.0 : std::numbers::pi / 2.0;
    const double giro = internoADestra ? 100.0 : -100.0;
    std::vector<TPunti> linea =
        OffsetTraccia(w, S, ultimo, w.Campitor.LargMax, lato, giro, chiuso, precPtDistMin);
    if (linea.size() < 2)
        return std::nullopt;
    const TPunti a = linea.front();
    const TPunti b = linea[linea.size() - (chiuso ? 2 : 1)];
    TFile f = VKCreaFila(w.Campitor, numero, 0, 0, a.Est, a.Nord, b.Est, b.Nord);
    PulisciPassata(linea, 0, ott);
    linea.insert(linea.begin(), PuntoContorno(E, N, Q, gon));
    f.LPtPrg = std::move(linea);
    return f;
}

// ---- free passes

std::int64_t PuntiTentativo(std::int32_t SecondForAggancio, std::int32_t IntervalRecord)
{
    if (SecondForAggancio <= 0)
        return 0;
    if (IntervalRecord <= 0)
        return SecondForAggancio;
    return SecondForAggancio / IntervalRecord;
}

TFile FilaFittizia(const TDatiAttrezzo& tool, std::int32_t num, double EstGPSCentro, double NordGPSCentro,
                   double EstLav, double NordLav)
{
    const double e = EstGPSCentro + kDistanzaFittizia;
    TFile f = VKCreaFila(tool, num, 0, 0, e, NordGPSCentro, e, NordGPSCentro);
    f.LPtPrg.push_back(PuntoContorno(e, NordGPSCentro));
    f.LPtPrg.push_back(PuntoContorno(EstLav + kDistanzaFittizia, NordLav));
    return f;
}

FileFree CalcolaFileFree(const TWork& w, std::int64_t IndexPrimoPtCont, int ForceSide, const ParametriFileFree& p)
{
    FileFree r;
    const std::int64_t n = static_cast<std::int64_t>(w.LPunti.size());
    if (n < 3) {
        r.Cosa = FileFree::Esito::PocoPunti;
        return r;
    }
    const std::int64_t N = n - 1;
    const auto pt = [&w](std::int64_t i) -> const TPunti& { return w.LPunti[static_cast<std::size_t>(i)]; };
    std::int64_t primo = std::min(IndexPrimoPtCont, N);
    if (IndexPrimoPtCont < 0) {
        primo = N;
        while (primo > 0 && pt(primo - 1).Fila == pt(N).Fila)
            --primo;
    }
    auto nuoveSoloFittizia = [&] {
        r.Cosa = FileFree::Esito::Nuove;
        r.File.push_back(FilaFittizia(w.Campitor, p.NuovoNome ? p.NuovoNome() : 0, p.EstGPSCentro, p.NordGPSCentro,
                                      p.EstLav, p.NordLav));
        return r;
    };
    // Too short to be more than a hook attempt: the run is erased.
    if (primo + PuntiTentativo(p.SecondForAggancio, p.IntervalRecord) + 1 > N) {
        r.Cosa = FileFree::Esito::Cancellata;
        r.Da = static_cast<std::size_t>(primo);
        return r;
    }
    const bool corta = primo + kPuntiCortaContorno > N;
    if (p.FaiCont_Free && corta) {
        if (w.LFile.empty())
            return nuoveSoloFittizia();
        r.Cosa = FileFree::Esito::Invariate;
        return r;
    }
    const double distEstremi = Distanza2D(pt(primo).Est, pt(primo).Nord, pt(N).Est, pt(N).Nord);
    if (corta && distEstremi < p.PrecPtDistMin && IndexPrimoPtCont == -1)
        return nuoveSoloFittizia();

    const bool chiuso = distEstremi < kChiuso;
    bool faiSx = ForceSide != 1;
    bool faiDx = ForceSide != -1;
    if (w.FilaCorr == -1 && ToolWithSection(w.Campitor)) {
        const std::string_view primaPass = w.Campitor.SezPrimaPass;
        if (primaPass.starts_with("<LEFT>"))
            faiDx = false;
        else if (primaPass.starts_with("<RIGHT>"))
            faiSx = false;
    }
    const double larg = w.Campitor.LargMax;
    r.Cosa = FileFree::Esito::Nuove;
    auto lato = [&](double ang, double giro) {
        std::vector<TPunti> linea = OffsetTraccia(w, primo, N, larg, ang, giro, chiuso, p.PrecPtDistMin);
        const TPunti& a = linea.front();
        const TPunti& b = linea[static_cast<std::size_t>(N - primo)];
        if (!(IndexPrimoPtCont >= 0 || VKModFreeContDentro(w.LContEst, w.FreeSenzaCont, a.Est, a.Nord) ||
              VKModFreeContDentro(w.LContEst, w.FreeSenzaCont, b.Est, b.Nord)))
            return;
        TFile f = VKCreaFila(w.Campitor, p.NuovoNome ? p.NuovoNome() : 0, 0, 0, a.Est, a.Nord, b.Est, b.Nord);
        PulisciPassata(linea, p.Pass_ExtensionMode, p.Ottimizza);
        f.LPtPrg = std::move(linea);
        r.File.push_back(std::move(f));
    };
    if (faiSx)
        lato(std::numbers::pi / 2.0, -100.0);
    if (faiDx)
        lato(-std::numbers::pi / 2.0, 100.0);
    if (r.File.empty())
        return nuoveSoloFittizia();
    return r;
}

// ---- nearest

PuntoVicino PuntoListaVicino(const std::vector<TPunti>& P, double E, double N, double dirCorrente, double prolunga)
{
    PuntoVicino r;
    double best = 1.7e308;
    std::size_t j = 0;
    bool trovato = false;
    for (std::size_t k = 0; k + 1 < P.size(); ++k) {
        const double d = DistPSegmento(E, N, P[k].Est, P[k].Nord, P[k + 1].Est, P[k + 1].Nord);
        if (d < best) {
            best = d;
            j = k;
            trovato = true;
        }
    }
    if (!trovato)
        return r;
    IntersezPRetta(E, N, P[j].Est, P[j].Nord, P[j + 1].Est, P[j + 1].Nord, r.X, r.Y);
    const double qx = r.X + 10.0 * prolunga * std::cos(dirCorrente);
    const double qy = r.Y + 10.0 * prolunga * std::sin(dirCorrente);
    const TPunti& a = P[j];
    const TPunti& b = P[j + 1];
    r.DirTratto = Distanza2D(b.Est, b.Nord, qx, qy) < Distanza2D(a.Est, a.Nord, qx, qy)
                      ? TrovaAngolo(a.Est, a.Nord, b.Est, b.Nord)
                      : TrovaAngolo(b.Est, b.Nord, a.Est, a.Nord);
    r.Distanza = best;
    return r;
}

FilaFreeVicina VKModFreeContFilaVicina(const std::vector<TFile>& LFile, double E, double N, bool SoloPassateNonFatte)
{
    FilaFreeVicina r;
    double best = 1.7e308;
    for (std::size_t i = 0; i < LFile.size(); ++i) {
        const TFile& f = LFile[i];
        if (SoloPassateNonFatte && f.Fatta != 0)
            continue;
        const std::vector<TPunti>& P = f.LPtPrg;
        for (std::size_t k = 0; k + 1 < P.size(); ++k) {
            const double d = DistPSegmento(E, N, P[k].Est, P[k].Nord, P[k + 1].Est, P[k + 1].Nord);
            if (d < best) {
                best = d;
                r.IndFila = static_cast<int>(i);
            }
        }
    }
    if (r.IndFila < 0)
        return r;
    const TFile& f = LFile[static_cast<std::size_t>(r.IndFila)];
    r.P1oP2 = Distanza2D(E, N, f.PT1.Est, f.PT1.Nord) < Distanza2D(E, N, f.PT2.Est, f.PT2.Nord) ? 1 : 2;
    r.Distanza = best;
    return r;
}

int VKModFreeContTrovaIndiceFila(const std::vector<TFile>& LFile, std::int32_t Codice)
{
    for (std::size_t i = 0; i < LFile.size(); ++i)
        if (LFile[i].Num == Codice)
            return static_cast<int>(i);
    return -1;
}

} // namespace velkor
