#include "guidance/aggancio.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/suoni.h"
#include "core/valori_derivati.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "guidance/direzioni.h"

namespace velkor {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDuePi = 2.0 * std::numbers::pi;

bool indiceValido(const TWork& w, std::int32_t i)
{
    return i >= 0 && static_cast<std::size_t>(i) < w.LFile.size();
}

std::int32_t trovaIndiceFila(const TWork& w, std::int32_t num)
{
    for (std::size_t i = 0; i < w.LFile.size(); ++i)
        if (w.LFile[i].Num == num)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Milliseconds since `from`, signed (a start a little in the future gives a
// negative time, as the attempt's clock would).
std::int64_t trascorso(platform::Tick from, platform::Tick now)
{
    return static_cast<std::int32_t>(platform::ticksBetween(from, now));
}

bool modalitaPali(std::int32_t m) { return m == 6 || m == 8; }

// The track length to cut back to when no count was kept for the attempt
// (an attempt from before a restart): the points of the pass at the end of
// the track that carry the attempt's note (its start point and what was
// recorded under its default note); a point without it stops the cut, so
// real work is never taken.
std::size_t limiteSenzaConteggio(const TWork& w)
{
    std::size_t n = w.LPunti.size();
    while (n > 0) {
        const TPunti& p = w.LPunti[n - 1];
        if (p.Fila != w.FilaCorr || p.Nota != kNotaPassHookTryAuto)
            break;
        --n;
    }
    return n;
}

} // namespace

// Where the track and the coverage stood when the attempt began.
struct MotoreAggancio::InizioTentativo {
    std::weak_ptr<TWork> Lavoro;
    std::int32_t Fila = 0;
    std::size_t Punti = 0;
    std::size_t Aree = 0;
    bool AreeNote = false;
};

ImpostazioniAggancio ImpostazioniAggancioDa(const Impostazioni& settings, const ValoriDerivati& derivati,
                                            bool posizioneAttrezzo)
{
    ImpostazioniAggancio i;
    i.PrecDistAggancio = derivati.PrecDistAggancio.load();
    i.PrecAngStacco = derivati.PrecAngStacco.load();
    i.SecondForAggancio = settings.SecondForAggancio.load();
    i.AutoHook = settings.AutoHook.load();
    i.AgganciaSempre = settings.AgganciaSempre.load();
    i.ZoomDimTracc = settings.ZoomDimTracc.load();
    i.ZoomChange = settings.ZoomChange.load();
    i.InfoBarLed = settings.InfoBarLed.load();
    i.PosizioneAttrezzo = posizioneAttrezzo;
    return i;
}

double DistanzaDaFila(const TFile& fila, double E, double N)
{
    double xi = fila.PT1.Est;
    double yi = fila.PT1.Nord;
    IntersezPRetta(E, N, fila.PT1.Est, fila.PT1.Nord, fila.PT2.Est, fila.PT2.Nord, xi, yi);
    return Distanza2D(E, N, xi, yi);
}

std::int32_t EstremoVicino(const TFile& fila, double E, double N)
{
    return Distanza2D(E, N, fila.PT1.Est, fila.PT1.Nord) < Distanza2D(E, N, fila.PT2.Est, fila.PT2.Nord) ? 1 : 2;
}

bool DirezioneFilaOK(double dirCorrente, double dirFila, double precAngStacco)
{
    const double d = dirCorrente - dirFila;
    if (!std::isfinite(d))
        return false;
    // The difference brought into (-π, π]; then the same sense is |d| and
    // the opposite sense π - |d|.
    double r = std::remainder(d, kDuePi);
    if (r <= -kPi)
        r += kDuePi;
    const double a = std::fabs(r);
    return a < precAngStacco || (kPi - a) < precAngStacco;
}

FilaVicinaTrovata FilaVicinaRetta(const TWork& Work, double E, double N, bool soloNonFatte)
{
    FilaVicinaTrovata t;
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < Work.LFile.size(); ++i) {
        const TFile& f = Work.LFile[i];
        if (soloNonFatte && f.Fatta != 0)
            continue;
        const double d = DistanzaDaFila(f, E, N);
        if (d < best) {
            best = d;
            t.IndFila = static_cast<std::int32_t>(i);
        }
    }
    if (!t.Trovata())
        return t;
    t.Distanza = best;
    t.P1oP2 = EstremoVicino(Work.LFile[static_cast<std::size_t>(t.IndFila)], E, N);
    return t;
}

PuntoDaSalvare PuntoTraccia(const TWork& Work, const GnssSnapshot& gnss, std::string nota, bool forza)
{
    const TStatoGPS& s = gnss.StatoGPS;
    PuntoDaSalvare p;
    p.NPtEst = s.EstLav;
    p.NPtNord = s.NordLav;
    p.NPtQuota = s.QuotaLav;
    p.NPtDir = s.Direz;
    p.Dop = static_cast<float>(gnss.Precisione.PDOP);
    p.Sat = static_cast<std::uint8_t>(std::clamp(gnss.SatUsati, 0, 255));
    p.Fila = Work.FilaCorr;
    p.Fase = Work.Fase;
    p.ForzaSalvataggio = forza;
    p.LargStr = Work.Campitor.TrattStr;
    p.Velocita = s.Speed;
    p.Nota = std::move(nota);
    p.NPtOra = s.Ora;
    p.NPtData = s.Data;
    return p;
}

MotoreAggancio::MotoreAggancio(Dipendenze d) : d_(std::move(d)) {}

void MotoreAggancio::ImpostaOperazioniModo(OperazioniModoAB modo) { d_.Modo = std::move(modo); }

void MotoreAggancio::ImpostaOperazioniModo(std::int32_t modalita, OperazioniModoAB modo)
{
    perModo_[modalita] = std::move(modo);
}

const OperazioniModoAB& MotoreAggancio::operazioni(const TWork& w) const
{
    const auto it = perModo_.find(w.Modalita);
    return it != perModo_.end() ? it->second : d_.Modo;
}

double MotoreAggancio::distanzaFila(const TWork& w, const TFile& f, double E, double N) const
{
    const OperazioniModoAB& op = operazioni(w);
    return op.DistanzaFila ? op.DistanzaFila(w, f, E, N) : DistanzaDaFila(f, E, N);
}

void MotoreAggancio::suona(int codice) const
{
    if (d_.Suona)
        d_.Suona(codice);
    else
        VKSuona(codice);
}

FilaVicinaTrovata MotoreAggancio::filaVicina(const TWork& w, double E, double N, bool soloNonFatte) const
{
    const OperazioniModoAB& op = operazioni(w);
    FilaVicinaTrovata t = op.FilaVicina ? op.FilaVicina(w, E, N, soloNonFatte) : FilaVicinaRetta(w, E, N, soloNonFatte);
    // A search that names a pass outside the list found nothing.
    if (!indiceValido(w, t.IndFila))
        t = FilaVicinaTrovata{};
    return t;
}

void MotoreAggancio::VKAgganciaAB(const CicloAggancio& c, std::int32_t IndFila, std::int32_t P1oP2, bool Tentativo,
                                  double& PosX, double& PosY, bool Automatico)
{
    if (c.Gnss == nullptr)
        return;
    const TStatoGPS& gps = c.Gnss->StatoGPS;
    bool primo = false;
    {
        auto w = d_.Lavoro.Scrivi();
        if (!w || !indiceValido(*w, IndFila))
            return;
        TWork& W = *w;
        const InizioAggancio inizio = inizioAggancio(c, W, IndFila, Tentativo, Automatico);
        primo = inizio.Primo;
        const ContestoRegistrazione& reg = inizio.Registrazione;
        const std::string& nota = inizio.Nota;
        W.PInizFila = P1oP2;

        TFile& fila = W.LFile[static_cast<std::size_t>(IndFila)];
        double xi = gps.EstLav;
        double yi = gps.NordLav;
        IntersezPRetta(gps.EstLav, gps.NordLav, fila.PT1.Est, fila.PT1.Nord, fila.PT2.Est, fila.PT2.Nord, xi, yi);
        fila.First.Est = xi;
        fila.First.Nord = yi;
        PosX = xi;
        PosY = yi;

        if (!Automatico)
            VKSalvaPunto(W, PuntoTraccia(W, *c.Gnss, nota, true), reg);
        W.TickStart = c.Adesso;
        if (modalitaPali(W.Modalita) && reg.PiantaPaliPassate != 1)
            return;
    }

    if (primo && c.Imp.InfoBarLed && c.Imp.ZoomChange && d_.Vista != nullptr) {
        d_.Vista->Zoom_Tractor_Larg.store(c.Imp.ZoomDimTracc);
        d_.Vista->Zoom_Job_Larg.store(c.Imp.ZoomDimTracc);
    }
    const std::shared_ptr<const ServiziDispositivi> dispositivi = c.Dispositivi ? c.Dispositivi : serviziDispositivi();
    if (dispositivi && ThreadAttivo(dispositivi->DspPandrelGen)) {
        dispositivi->DspPandrelGen->RicalcolaLarghezzaSezione();
        dispositivi->DspPandrelGen->ImpostaAutomatico(1);
    }
}

MotoreAggancio::InizioAggancio MotoreAggancio::inizioAggancio(const CicloAggancio& c, TWork& W, std::int32_t IndFila,
                                                              bool Tentativo, bool Automatico)
{
    InizioAggancio r;
    r.Primo = Tentativo ? W.Agganciato == 0 : W.Agganciato <= 0;
    if (Tentativo) {
        suona(kSuonoTentativoAggancio);
        d_.LastSoundTimeHook.store(c.Adesso);
    } else {
        suona(kSuonoAggancio);
    }
    W.FilaCorr = W.LFile[static_cast<std::size_t>(IndFila)].Num;

    if (Tentativo) {
        auto inizio = std::make_shared<InizioTentativo>();
        inizio->Lavoro = d_.Lavoro.Work();
        inizio->Fila = W.FilaCorr;
        inizio->Punti = W.LPunti.size();
        if (d_.Vista != nullptr) {
            inizio->Aree = d_.Vista->VKElGr.Leggi([](const CElemVK::Liste& l) { return l.LAree.size(); });
            inizio->AreeNote = true;
        }
        inizio_ = std::move(inizio);
    } else {
        inizio_.reset();
    }
    r.Registrazione = c.Registrazione;
    r.Registrazione.Adesso = c.Adesso;
    r.Nota = NotaAggancio(Tentativo, Automatico);
    if (r.Primo)
        VKSalvaPunto(W, PuntoTraccia(W, *c.Gnss, r.Nota, true), r.Registrazione);
    W.Agganciato = Tentativo ? kStatoTentativo : kStatoAgganciato;
    return r;
}

void MotoreAggancio::VKAgganciaCerchiAB(const CicloAggancio& c, std::int32_t IndFila, bool Tentativo, bool Automatico)
{
    if (c.Gnss == nullptr)
        return;
    bool primo = false;
    {
        auto w = d_.Lavoro.Scrivi();
        if (!w || !indiceValido(*w, IndFila))
            return;
        TWork& W = *w;
        const InizioAggancio inizio = inizioAggancio(c, W, IndFila, Tentativo, Automatico);
        primo = inizio.Primo;
        // A circle is worked with the whole boom.
        W.Campitor.SezAttiveStr = ToolLargStrAttivaAllSez(W.Campitor.SezioniMax, ToolTypeSection(W.Campitor) == 1);
        ToolExtensionCalc(W.Campitor);
        VKSalvaPunto(W, PuntoTraccia(W, *c.Gnss, inizio.Nota, primo), inizio.Registrazione);
        W.TickStart = c.Adesso;
    }
    if (primo && c.Imp.ZoomChange && d_.Vista != nullptr) {
        d_.Vista->Zoom_Tractor_Larg.store(c.Imp.ZoomDimTracc);
        d_.Vista->Zoom_Job_Larg.store(c.Imp.ZoomDimTracc);
    }
}

void MotoreAggancio::agganciaFermo(const CicloAggancio& c, std::int32_t IndFila, std::int32_t P1oP2, bool Automatico)
{
    bool cerchi = false;
    {
        auto l = d_.Lavoro.Leggi();
        if (!l)
            return;
        const OperazioniModoAB& op = operazioni(*l);
        cerchi = op.AggancioCerchi && op.AggancioCerchi(*l);
    }
    if (cerchi) {
        VKAgganciaCerchiAB(c, IndFila, false, Automatico);
        return;
    }
    double x = 0.0;
    double y = 0.0;
    VKAgganciaAB(c, IndFila, P1oP2, false, x, y, Automatico);
}

void MotoreAggancio::VKSganciaDaTentativoAB(const CicloAggancio&)
{
    {
        auto w = d_.Lavoro.Scrivi();
        if (!w)
            return;
        TWork& W = *w;
        W.Agganciato = kStatoNonAgganciato;
        // The attempt's note must not label the points of a later hook.
        W.NotaDefaultPuntiSalvati.clear();

        const std::shared_ptr<InizioTentativo> inizio = std::exchange(inizio_, nullptr);
        const bool noto = inizio && inizio->Fila == W.FilaCorr && inizio->Lavoro.lock() == d_.Lavoro.Work();
        const std::size_t limite = noto ? inizio->Punti : limiteSenzaConteggio(W);
        // Only points of the attempt's pass beyond the count go.
        std::size_t n = W.LPunti.size();
        while (n > limite && W.LPunti[n - 1].Fila == W.FilaCorr)
            --n;
        VKTogliPuntiTraccia(W, n);

        if (noto && inizio->AreeNote && d_.Vista != nullptr) {
            const std::int32_t fila = W.FilaCorr;
            const std::size_t aree = inizio->Aree;
            d_.Vista->VKElGr.Modifica([fila, aree](CElemVK::Liste& l) {
                while (l.LAree.size() > aree && l.LAree.back().NPass == fila)
                    l.LAree.pop_back();
            });
        }

        suona(kSuonoSgancio);
        W.Campitor.SezAttiveStr = ToolLargStrDisattivaAllSez();
        ToolExtensionCalc(W.Campitor);
    }
}

bool MotoreAggancio::VKModPtABDirezioneOK(const CicloAggancio& c, const TWork& Work, std::int32_t IndFila) const
{
    if (c.Gnss == nullptr || !indiceValido(Work, IndFila))
        return false;
    const TFile& f = Work.LFile[static_cast<std::size_t>(IndFila)];
    const double dirCorrente = VKTrovaDirCorrente(*c.Gnss, c.Imp.PosizioneAttrezzo);
    const OperazioniModoAB& op = operazioni(Work);
    const double dirFila = op.DirezioneFila ? op.DirezioneFila(Work, f, c.Gnss->StatoGPS.EstLav,
                                                               c.Gnss->StatoGPS.NordLav, dirCorrente)
                                            : TrovaAngolo(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
    return DirezioneFilaOK(dirCorrente, dirFila, c.Imp.PrecAngStacco);
}

void MotoreAggancio::VKModPTABAgganciaTentativoContinua(const CicloAggancio& c)
{
    if (c.Gnss == nullptr)
        return;
    const std::int64_t durata = static_cast<std::int64_t>(c.Imp.SecondForAggancio) * 1000;
    bool scarta = false;
    bool nota = false;
    bool conferma = false;
    std::int32_t indice = -1;
    {
        auto l = d_.Lavoro.Leggi();
        if (!l || l->Agganciato <= 0)
            return;
        const std::int64_t t = trascorso(l->TickStart, c.Adesso);
        const TStatoGPS& gps = c.Gnss->StatoGPS;
        indice = trovaIndiceFila(*l, l->FilaCorr);
        if (t < durata) {
            const double dist = indice >= 0 ? distanzaFila(*l, l->LFile[static_cast<std::size_t>(indice)],
                                                           gps.EstLav, gps.NordLav)
                                            : c.Imp.PrecDistAggancio + 1.0;
            if (!(dist <= c.Imp.PrecDistAggancio) || !VKModPtABDirezioneOK(c, *l, indice)) {
                scarta = true;
            } else {
                if (platform::ticksBetween(d_.LastSoundTimeHook.load(), c.Adesso) > kPausaSuoniAggancio) {
                    suona(kSuonoTentativoAggancio);
                    d_.LastSoundTimeHook.store(c.Adesso);
                }
                nota = t < kPausaSuoniAggancio && l->NotaDefaultPuntiSalvati != kNotaPassHookTryAuto;
            }
        } else if (t > durata) {
            conferma = true;
        }
    }
    if (scarta) {
        VKSganciaDaTentativoAB(c);
        return;
    }
    if (nota) {
        auto w = d_.Lavoro.Scrivi();
        if (w)
            w->NotaDefaultPuntiSalvati = std::string(kNotaPassHookTryAuto);
    }
    if (!conferma)
        return;
    {
        auto w = d_.Lavoro.Scrivi();
        if (!w)
            return;
        // The pass is looked up again: it may have gone since.
        indice = trovaIndiceFila(*w, w->FilaCorr);
        if (indice >= 0)
            w->NotaDefaultPuntiSalvati.clear();
    }
    if (indice < 0) {
        // The attempted pass disappeared: dropped as if it were too far.
        VKSganciaDaTentativoAB(c);
        return;
    }
    agganciaFermo(c, indice, -1, true);
}

void MotoreAggancio::VKModPtABGestioneAggancio(const CicloAggancio& c)
{
    if (c.Gnss == nullptr)
        return;
    bool termina = false;
    std::function<void()> terminaFila;
    {
        auto l = d_.Lavoro.Leggi();
        if (!l || l->Agganciato != kStatoAgganciato)
            return;
        const OperazioniModoAB& op = operazioni(*l);
        terminaFila = op.TerminaFila;
        const std::int32_t indice = trovaIndiceFila(*l, l->FilaCorr);
        // A pass that is gone ends the hook as at a pass end.
        termina = indice < 0 || !VKModPtABDirezioneOK(c, *l, indice);
        if (!termina && op.OltreEstremi) {
            const TStatoGPS& gps = c.Gnss->StatoGPS;
            termina = op.OltreEstremi(*l, l->LFile[static_cast<std::size_t>(indice)], gps.EstLav, gps.NordLav);
        }
    }
    if (!termina)
        return;
    if (terminaFila) {
        terminaFila();
        return;
    }
    auto w = d_.Lavoro.Scrivi();
    if (w)
        w->Agganciato = kStatoNonAgganciato;
}

void MotoreAggancio::VKModPtABAggancioManuale(const CicloAggancio& c)
{
    if (c.Gnss == nullptr)
        return;
    const TStatoGPS& gps = c.Gnss->StatoGPS;
    const double prec = c.Imp.PrecDistAggancio;
    FilaVicinaTrovata f;
    bool riapri = false;
    {
        auto l = d_.Lavoro.Leggi();
        if (!l)
            return;
        f = filaVicina(*l, gps.EstLav, gps.NordLav, true);
        if (!f.Trovata() || !(f.Distanza < prec)) {
            // No open pass near enough (or none left at all): any pass within
            // twice the distance, opened again.
            f = filaVicina(*l, gps.EstLav, gps.NordLav, false);
            if (!f.Trovata() || !(f.Distanza < 2.0 * prec))
                return;
            riapri = true;
        }
    }
    if (riapri) {
        suona(kSuonoAggancio);
        auto w = d_.Lavoro.Scrivi();
        if (!w || !indiceValido(*w, f.IndFila))
            return;
        TFile& fila = w->LFile[static_cast<std::size_t>(f.IndFila)];
        // Only a pass that was done leaves the done count.
        if (fila.Fatta != 0 && w->FileFatte > 0)
            --w->FileFatte;
        fila.Fatta = 0;
    }
    agganciaFermo(c, f.IndFila, f.P1oP2, false);
}

void MotoreAggancio::PassoAggancioAB(const CicloAggancio& c, bool aggancioDaBox)
{
    if (c.Gnss == nullptr)
        return;
    const TStatoGPS& gps = c.Gnss->StatoGPS;
    const std::uint8_t moto = gps.GetMoveStatus();
    const bool guida = moto == 2 || moto == 3;
    std::int32_t stato = 0;
    FilaVicinaTrovata f;
    bool tenta = false;
    {
        auto l = d_.Lavoro.Leggi();
        if (!l)
            return;
        stato = l->Agganciato;
        if (stato == kStatoNonAgganciato && guida && c.Imp.AutoHook && !aggancioDaBox) {
            f = filaVicina(*l, gps.EstLav, gps.NordLav, !c.Imp.AgganciaSempre);
            tenta = f.Trovata() && f.Distanza < c.Imp.PrecDistAggancio && VKModPtABDirezioneOK(c, *l, f.IndFila);
            if (!tenta)
                return;
        }
    }
    if (tenta) {
        double x = 0.0;
        double y = 0.0;
        VKAgganciaAB(c, f.IndFila, f.P1oP2, true, x, y, true);
        return;
    }
    if (stato >= 1 && stato <= 99 && c.Imp.AutoHook)
        VKModPTABAgganciaTentativoContinua(c);
    else if (stato == kStatoAgganciato)
        VKModPtABGestioneAggancio(c);
}

} // namespace velkor
