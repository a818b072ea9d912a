#include "guidance/sezioni_contorno.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "core/impostazioni.h"
#include "core/valori_derivati.h"
#include "guidance/contorno_campo.h"
#include "guidance/crea_sezioni.h"

namespace velkor {

bool GestLimitPercArea(int LimitPercArea, int useLimitPercArea, double AreaFatta, double Area,
                       std::atomic<bool>& LimitPercSuperata)
{
    if (LimitPercArea < 1 || useLimitPercArea < 1 || LimitPercSuperata.load() || !(std::fabs(Area) >= 1e-7))
        return false;
    double ratio = AreaFatta / Area;
    if (!(ratio > 0.0))
        ratio = 0.0;
    else if (ratio >= 1.0)
        ratio = 1.0;
    const int perc = static_cast<int>(std::nearbyint(ratio * 100.0));
    if (perc < LimitPercArea || perc > LimitPercArea + 5)
        return false;
    LimitPercSuperata.store(true);
    return true;
}

EsitoSezioniContorno VKModDrittoCont_IsSectionsDentroCont(const ControlloSezioniContorno& k, const GnssSnapshot& g)
{
    EsitoSezioniContorno esito;
    if (!k.C || !k.C->Lavoro || !k.Live || !k.Passate || !k.Fila)
        return esito;
    const ContestoAB& c = *k.C;
    const double h = k.Dir;
    const double rx = std::cos(h - std::numbers::pi / 2), ry = std::sin(h - std::numbers::pi / 2);
    const double We = g.StatoGPS.EstLav, Wn = g.StatoGPS.NordLav;
    const int setOverlap = c.Imp ? c.Imp->SetOverlap.load() : 0;
    const bool passOverlap = c.Imp && c.Imp->PassOverlap.load();
    const bool daScheda = c.Sezioni && c.Sezioni->SezioniDaScheda();
    double velocita = g.StatoGPS.Speed;
    if (g.StatoGPS.GetMoveStatus() == kMoveIndietro)
        velocita = -std::fabs(velocita);
    std::shared_ptr<const TSezioni> ora = k.Live->Leggi();
    const bool dispari = ToolTypeSection(*ora) == 1;
    std::string attive = ora->SezAttiveStr;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return esito;
        const TWork& w = *l;
        const int i = k.Fila(w, We, Wn);
        if (i < 0 || static_cast<std::size_t>(i) >= w.LFile.size()) {
            if (c.Sezioni)
                c.Sezioni->ForzaChiusuraSezioni(w.Agganciato == 0);
            esito.NessunaFila = true;
            return esito;
        }
        const TFile& fila = w.LFile[static_cast<std::size_t>(i)];
        if (fila.LInfoSez.empty()) {
            esito.SenzaSezioni = true;
            return esito;
        }
        // While a border of several rings is recorded the inner contour is
        // made only at its end: until then the rings recorded so far (the
        // worked ground) decide, an empty contour closes nothing.
        const bool senzaAnello = w.FreeSenzaCont || w.LContInt.size() < 3;
        if (k.Anello && !senzaAnello && !k.Anello->CostruitoSu(w.LContInt))
            k.Anello->Costruisci(w.LContInt);
        if (!ToolWithSection(*ora))
            attive = ToolLargStrAttivaAllSez(ora->SezioniMax, dispari);
        const int limite = c.Imp ? c.Imp->LimitPercArea.load() : 0;
        const bool faiCont = c.Imp && c.Imp->FaiCont_Free.load();
        const int uso = UseLimitPercArea(limite, w.Modalita, LavoroLimite{w.Fase, w.FreeSenzaCont}, faiCont);
        for (std::size_t j = 0; j < fila.LInfoSez.size(); ++j) {
            const TPassataSez& sez = fila.LInfoSez[j];
            auto punto = [&](double dist) { return std::pair{We + dist * rx, Wn + dist * ry}; };
            const auto [sx, sy] = punto(sez.DstAssMed);
            const auto [mx, my] = punto(sez.DstAssMin);
            const auto [Mx, My] = punto(sez.DstAssMax);
            const auto lavorato = [&](double x, double y) {
                return VKSezioneDentroPassata(*k.Passate, &w, x, y, velocita);
            };
            const auto interno = [&](double x, double y) {
                if (senzaAnello)
                    return true;
                return k.Anello ? k.Anello->Dentro(x, y) : VKModFreeContDentro(w.LContInt, false, x, y);
            };
            const bool medio = lavorato(sx, sy);
            bool lav = medio;
            bool dentro = interno(sx, sy);
            if (setOverlap == 1 || setOverlap == -1) {
                lav = SezioneSuLavorato(setOverlap, medio, lavorato(mx, my), lavorato(Mx, My));
                const bool a = interno(mx, my), b = interno(Mx, My);
                dentro = setOverlap == 1 ? (dentro || a || b) : (dentro && a && b);
            }
            const int n = static_cast<int>(j) + 1;
            const bool chiusa = daScheda && !c.Sezioni->SezioneAperta(n);
            const bool spegni = (lav && !passOverlap) || !dentro || chiusa;
            attive = spegni ? ToolLargDisattivaSez(attive, sez.CodSez, dispari)
                            : ToolLargAttivaSez(attive, sez.CodSez, dispari);
            if (c.Sezioni)
                c.Sezioni->ForzaChiusuraSezione(n, (lav && !passOverlap) || !dentro || w.Agganciato == 0);
            if (c.Programma &&
                GestLimitPercArea(limite, uso, w.AreaFatta.load(), w.Area, c.Programma->LimitPercSuperata) &&
                c.Sezioni)
                c.Sezioni->ApriChiudiSezioni(false);
        }
    }
    // Published only when it changes: the drawing and the box read it.
    if (attive != ora->SezAttiveStr)
        k.Live->Modifica([&](TSezioni& t) {
            t.SezAttiveStr = attive;
            ToolExtensionCalc(t);
        });
    return esito;
}

} // namespace velkor
