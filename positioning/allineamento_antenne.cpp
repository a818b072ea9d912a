#include "positioning/allineamento_antenne.h"

#include <cmath>

#include "core/funzioni_math.h"
#include "core/traduzioni.h"
#include "platform/numbers.h"
#include "positioning/gestione_direzione.h"

namespace velkor {

const TestoAllineamento kTestiAllineamento[8] = {
    {"StrAdjustGPSHeading?", "Adjust GPS heading?"},
    {"StrCannotAdjust:LowPrecision", "Cannot adjust: Low precision"},
    {"StrHeadingAdjustment", "Heading adjustment"},
    {"StrAdjustTerminated!", "Adjust terminated!"},
    {"StrAdjustGPSPitch?", "Adjust GPS pitch?"},
    {"StrPitchAdjustment", "Pitch adjustment"},
    {"StrTurn180AndProceed", "Turn 180° the machine and proceed"},
    {"StrLowPrecision!Proceed?", "Low precision! Proceed?"},
};

void AllineamentoRegistraTesti() { Trad_LoadAllineamento(ListaTraduzioni()); }

void Trad_LoadAllineamento(Traduzioni& tabella)
{
    for (const auto& t : kTestiAllineamento)
        tabella.Trad_AddVoice(t.Codice, t.Inglese);
}

namespace {

constexpr int kMetriHeading = 100;
constexpr int kCampioniPitch = 30;

const THeadingRicevitore* sorgente(const IngressoAllineamento& in)
{
    if (in.HeadingU.Attivo)
        return &in.HeadingU;
    if (in.AlignNov.Attivo)
        return &in.AlignNov;
    return nullptr;
}

} // namespace

IngressoAllineamento IngressoAllineamentoDa(const GnssSnapshot& g)
{
    IngressoAllineamento in;
    in.AlignNov = g.AlignNov;
    in.HeadingU = g.HeadingU;
    in.EstGPSCentro = g.StatoGPS.EstGPSCentro;
    in.NordGPSCentro = g.StatoGPS.NordGPSCentro;
    in.Speed = g.StatoGPS.Speed;
    return in;
}

AllineamentoAntenne::AllineamentoAntenne(AllineamentoHooks hooks) : hooks_(std::move(hooks)) {}

void AllineamentoAntenne::Pulsante(std::string_view codice)
{
    std::lock_guard lock(m_);
    posta_.emplace_back(codice);
}

std::optional<CAlignAdj> AllineamentoAntenne::Stato() const
{
    std::lock_guard lock(m_);
    return copia_;
}

double AllineamentoAntenne::AlignDirRMS(const IngressoAllineamento& in)
{
    const auto* s = sorgente(in);
    return s ? s->In_DirezRMS : 0.0;
}

double AllineamentoAntenne::AlignSlopeRMS(const IngressoAllineamento& in)
{
    const auto* s = sorgente(in);
    return s ? s->In_InclinRMS : 0.0;
}

std::string AllineamentoAntenne::testo(std::string_view codice) const
{
    if (hooks_.Traduci)
        return hooks_.Traduci(codice);
    for (const auto& t : kTestiAllineamento)
        if (t.Codice == codice)
            return std::string(t.Inglese);
    return std::string(codice);
}

void AllineamentoAntenne::mostra(const std::string& t, const std::string& ok, const std::string& cancel)
{
    if (hooks_.FinestraCalibrazione)
        hooks_.FinestraCalibrazione(t, ok, cancel);
}

double AllineamentoAntenne::slopeUsato() const
{
    return hooks_.LeggiSlope ? hooks_.LeggiSlope() : 0.0;
}

void AllineamentoAntenne::Passo(const IngressoAllineamento& in, platform::Tick adesso)
{
    std::vector<std::string> codici;
    {
        std::lock_guard lock(m_);
        codici.swap(posta_);
    }
    for (const auto& c : codici)
        esegui(c, in, adesso);
    if (AlAdj) {
        if (AlAdj->Modal == 3)
            AlignAdjHeadInit(false, in, adesso);
        else if (AlAdj->Modal >= 10 && AlAdj->Modal <= 13)
            AlignAdjSlopeInit(false, in, adesso);
    }
    std::lock_guard lock(m_);
    copia_ = AlAdj;
}

void AllineamentoAntenne::esegui(std::string_view c, const IngressoAllineamento& in, platform::Tick adesso)
{
    if (c == "HEADING_INIZIA")
        AlignAdjHeadInit(false, in, adesso);
    else if (c == "HEADING_FINE")
        AlignAdjHeadFinish(true, in);
    else if (c == "HEADING_ANNULLA")
        AlignAdjHeadCancel();
    else if (c == "PITCH_INIZIA")
        AlignAdjSlopeInit(false, in, adesso);
    else if (c == "PITCH_META")
        AlignAdjSlopeMeta(in);
    else if (c == "PITCH_CONTINUA")
        AlignAdjSlopeContinue();
    else if (c == "PITCH_FINE")
        AlignAdjSlopeFinish(true);
    else if (c == "PITCH_ANNULLA")
        AlignAdjSlopeCancel();
    // "ANNULLA" only closes the question: nothing runs yet.
}

// ---- heading

void AllineamentoAntenne::AlignAdjHeadInit(bool Title, const IngressoAllineamento& in, platform::Tick)
{
    if (Title) {
        mostra(testo("StrAdjustGPSHeading?"), "HEADING_INIZIA", "ANNULLA");
        return;
    }
    if (AlAdj && AlAdj->Modal != 0 && AlAdj->Modal != 3)
        return; // another procedure runs: only one at a time
    if (!AlAdj || AlAdj->Modal == 0) {
        if (AlignDirRMS(in) > 0.7) {
            mostra(testo("StrCannotAdjust:LowPrecision"), "", "HEADING_ANNULLA");
            return;
        }
        CAlignAdj a;
        a.PWNumCamp = kMetriHeading;
        a.Modal = 3;
        a.PWEstLast = in.EstGPSCentro;
        a.PWNordLast = in.NordGPSCentro;
        AlAdj = a;
        mostra(testo("StrHeadingAdjustment") + " 0/" + std::to_string(kMetriHeading) + " m", "HEADING_ANNULLA",
               "HEADING_ANNULLA");
        return;
    }
    CAlignAdj& a = *AlAdj;
    const THeadingRicevitore* src = sorgente(in);
    if (!(in.Speed > 1.0 && AlignDirRMS(in) < 0.7))
        return;
    if (!(Distanza2D(a.PWEstLast, a.PWNordLast, in.EstGPSCentro, in.NordGPSCentro) > 1.0))
        return;
    a.PWDataPack += 1;
    if (a.PWDataPack == 1) {
        a.PWEstI = in.EstGPSCentro;
        a.PWNordI = in.NordGPSCentro;
    }
    a.PWDistanzaMin = Distanza2D(a.PWEstI, a.PWNordI, in.EstGPSCentro, in.NordGPSCentro);
    mostra(testo("StrHeadingAdjustment") + " " + platform::formatFixed(std::min(a.PWDistanzaMin, 100.0), 0) + "/" +
               std::to_string(kMetriHeading) + " m",
           a.PWDistanzaMin >= 10.0 ? "HEADING_FINE" : "HEADING_ANNULLA", "HEADING_ANNULLA");
    double h = src ? src->In_Direz : 0.0;
    if (a.PWDataPack > 1) {
        // Keep the samples on one side of north so 399 and 1 average to 0.
        const double media = a.PWDataSum / static_cast<double>(a.PWDataPack - 1);
        if (media - h > 200.0)
            h += 400.0;
        else if (media - h < -200.0)
            h -= 400.0;
    }
    a.PWDataSum += h;
    a.PWSqmSum += src ? src->In_DirezRMS : 0.0;
    a.PWEstLast = in.EstGPSCentro;
    a.PWNordLast = in.NordGPSCentro;
    if (a.PWDistanzaMin >= a.PWNumCamp)
        AlignAdjHeadFinish(false, in);
}

void AllineamentoAntenne::AlignAdjHeadFinish(bool Force, const IngressoAllineamento& in)
{
    if (!AlAdj || AlAdj->Modal != 3)
        return;
    CAlignAdj& a = *AlAdj;
    if (hooks_.Suona)
        hooks_.Suona(301);
    a.PWEstF = in.EstGPSCentro;
    a.PWNordF = in.NordGPSCentro;
    if (a.PWDataPack > 0) {
        const double media = a.PWDataSum / static_cast<double>(a.PWDataPack);
        const double traccia = BearingGon(a.PWEstI, a.PWNordI, a.PWEstF, a.PWNordF);
        double v = (hooks_.LeggiAzim ? hooks_.LeggiAzim() : 0.0) + (traccia - media);
        if (v > 200.0)
            v -= 400.0;
        if (v < -200.0)
            v += 400.0;
        if (hooks_.ScriviAzim && std::isfinite(v))
            hooks_.ScriviAzim(v);
    }
    a.Modal = 1003;
    if (Force) {
        AlignAdjHeadCancel();
        return;
    }
    mostra(testo("StrAdjustTerminated!"), "HEADING_ANNULLA", "");
}

void AllineamentoAntenne::AlignAdjHeadCancel()
{
    AlAdj.reset();
}

// ---- pitch

void AllineamentoAntenne::AlignAdjSlopeInit(bool Title, const IngressoAllineamento& in, platform::Tick adesso)
{
    if (Title) {
        mostra(testo("StrAdjustGPSPitch?"), "PITCH_INIZIA", "ANNULLA");
        return;
    }
    const THeadingRicevitore* src = sorgente(in);
    if (!AlAdj || AlAdj->Modal == 0) {
        if (AlignSlopeRMS(in) > 1.0) {
            mostra(testo("StrCannotAdjust:LowPrecision"), "", "PITCH_ANNULLA");
            return;
        }
        CAlignAdj a;
        a.PWNumCamp = kCampioniPitch;
        a.PWLastTime = adesso;
        a.Modal = 10;
        a.Finished = false;
        // The stored offset stays in force and saved; the samples are taken
        // back to the uncorrected reading instead.
        a.OriginalValue = slopeUsato();
        AlAdj = a;
        mostra(testo("StrPitchAdjustment") + " 0/60 s", "PITCH_ANNULLA", "PITCH_ANNULLA");
        return;
    }
    CAlignAdj& a = *AlAdj;
    const double lettura = (src ? src->In_Inclin : 0.0) - a.OriginalValue;
    switch (a.Modal) {
    case 10:
        if (platform::ticksBetween(a.PWLastTime, adesso) < 1000 || AlignSlopeRMS(in) > 1.0)
            return;
        a.PWLastTime = adesso;
        a.PWDataPack += 1;
        a.PWDataSum += lettura;
        a.PWSqmSum += src ? src->In_InclinRMS : 0.0;
        mostra(testo("StrPitchAdjustment") + " " + std::to_string(a.PWDataPack) + "/60 s",
               a.PWDataPack >= 5 ? "PITCH_META" : "PITCH_ANNULLA", "PITCH_ANNULLA");
        if (a.PWDataPack >= a.PWNumCamp)
            AlignAdjSlopeMeta(in);
        return;
    case 12:
        if (AlignSlopeRMS(in) > 1.0) {
            a.Modal = 1000;
            mostra(testo("StrLowPrecision!Proceed?"), "PITCH_CONTINUA", "PITCH_ANNULLA");
            return;
        }
        mostra(testo("StrPitchAdjustment") + " 30/60 s", "PITCH_ANNULLA", "PITCH_ANNULLA");
        a.PWDataPack = 0;
        a.PWDataSum = 0.0;
        a.PWDataMed2 = 0.0;
        a.PWLastTime = adesso;
        a.Modal = 13;
        return;
    case 13: {
        const double dir = src ? src->In_Direz : 0.0;
        const double i = a.InizDirCent;
        if (std::fabs(dir - (i + 200.0)) > 25.0 && std::fabs(dir - (i + 600.0)) > 25.0 &&
            std::fabs(dir - (i - 200.0)) > 25.0) {
            a.Modal = 11;
            mostra(testo("StrTurn180AndProceed"), "PITCH_CONTINUA", "PITCH_ANNULLA");
            return;
        }
        if (platform::ticksBetween(a.PWLastTime, adesso) <= 999 || AlignSlopeRMS(in) > 1.0)
            return;
        a.PWLastTime = adesso;
        a.PWDataPack += 1;
        a.PWDataSum += lettura;
        a.PWSqmSum += src ? src->In_InclinRMS : 0.0;
        mostra(testo("StrPitchAdjustment") + " " + std::to_string(30 + a.PWDataPack) + "/60 s",
               a.PWDataPack >= 5 ? "PITCH_FINE" : "PITCH_ANNULLA", "PITCH_ANNULLA");
        if (a.PWDataPack >= a.PWNumCamp)
            AlignAdjSlopeFinish(false);
        return;
    }
    default:
        return; // 11 waits for "PITCH_CONTINUA"
    }
}

void AllineamentoAntenne::AlignAdjSlopeMeta(const IngressoAllineamento& in)
{
    if (!AlAdj || AlAdj->Modal != 10 || AlAdj->PWDataPack <= 0)
        return;
    CAlignAdj& a = *AlAdj;
    a.Modal = 11;
    a.PWDataMed1 = a.PWDataSum / static_cast<double>(a.PWDataPack);
    mostra(testo("StrTurn180AndProceed"), "PITCH_CONTINUA", "PITCH_ANNULLA");
    const THeadingRicevitore* src = sorgente(in);
    a.InizDirCent = src ? src->In_Direz : 0.0;
}

void AllineamentoAntenne::AlignAdjSlopeContinue()
{
    if (!AlAdj || (AlAdj->Modal != 11 && !(AlAdj->Modal == 1000 && !AlAdj->Finished)))
        return;
    AlAdj->Modal = 12;
}

void AllineamentoAntenne::AlignAdjSlopeFinish(bool Force)
{
    if (!AlAdj || AlAdj->Modal != 13 || AlAdj->PWDataPack <= 0)
        return;
    CAlignAdj& a = *AlAdj;
    if (hooks_.Suona)
        hooks_.Suona(301);
    a.Modal = 1000;
    a.PWDataMed2 = a.PWDataSum / static_cast<double>(a.PWDataPack);
    const double v = -(a.PWDataMed1 + a.PWDataMed2) / 2.0;
    if (hooks_.ScriviSlope && std::isfinite(v))
        hooks_.ScriviSlope(v);
    a.Finished = true;
    if (Force) {
        AlignAdjSlopeCancel();
        return;
    }
    mostra(testo("StrAdjustTerminated!"), "PITCH_ANNULLA", "");
}

void AllineamentoAntenne::AlignAdjSlopeCancel()
{
    // The stored offset was never changed before the end: nothing to restore.
    AlAdj.reset();
}

} // namespace velkor
