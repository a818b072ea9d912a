#include "guidance/guida_automatica.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <numbers>
#include <utility>

#include "core/attrezzo.h"
#include "core/funzioni_math.h"
#include "core/gruppi_dispositivi.h"
#include "core/gnss_state.h"
#include "core/ini_file.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "core/stringhe.h"
#include "guidance/direzioni.h"
#include "guidance/guida_automatica_protocollo.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/porte_usate.h"

namespace velkor {

namespace {

constexpr double kPiGuida = std::numbers::pi;
constexpr double kTolleranzaGuida = 1e-7;
constexpr double kVelocitaMinimaGuida = 0.25; // km/h
constexpr double kVelocitaMassimaTest = 1.0;  // km/h: motor tests only with the machine (nearly) still
constexpr std::uint32_t kPeriodoInclinometroGuida = 200;

// The heading line through P meets the segment's line, and the segment is
// not farther than the best so far.
bool pezzoMigliore(double px, double py, double h, const TPunti& a, const TPunti& b, double& distMin)
{
    double xi = 0.0;
    double yi = 0.0;
    if (!IntersezRetteP(px, py, px + std::cos(h), py + std::sin(h), a.Est, a.Nord, b.Est, b.Nord, xi, yi))
        return false;
    const double d = DistPSegmento(px, py, a.Est, a.Nord, b.Est, b.Nord);
    if (d > distMin)
        return false;
    distMin = d;
    return true;
}

// Speed reduction factor: 1 at or below smin, p at or above smax.
double riduzioneVelocita(double v, double smin, double smax, std::int32_t percento, bool& applica)
{
    applica = smax - smin > kTolleranzaGuida;
    if (!applica)
        return 1.0;
    const double spd = std::clamp(v, smin, smax);
    const double p = std::clamp(percento / 100.0, 0.0, 1.0);
    return 1.0 - (spd - smin) / (smax - smin) * (1.0 - p);
}

std::size_t indiceSensore(const TGuidaAutomaticaDev& dev) { return dev.TypeSensAng == 1 ? 1 : 0; }

} // namespace

// ---- Pure parts -----------------------------------------------------------

bool FaseContorno(const TWork* w) { return w && w->Modalita == 3 && w->Fase == 0 && w->SubFase > 0; }

Bersaglio CalcoloVicinanza(const TWork* w, double px, double py, double h)
{
    Bersaglio b;
    if (!w)
        return b;
    double distMin = 1.7e308;
    const bool agganciato = w->Agganciato > 0;
    for (std::size_t i = 0; i < w->LFile.size(); ++i) {
        const TFile& f = w->LFile[i];
        if (agganciato && f.Num == w->FilaCorr) {
            b.NumFila = static_cast<std::int32_t>(i);
            distMin = DistPSegmento(px, py, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
            break;
        }
        if (pezzoMigliore(px, py, h, f.PT1, f.PT2, distMin))
            b.NumFila = static_cast<std::int32_t>(i);
    }
    const bool pezzi = w->Modalita == 2 || w->Modalita == 4 || (w->Modalita == 3 && FaseContorno(w));
    if (pezzi && b.NumFila >= 0) {
        const auto& pts = w->LFile[static_cast<std::size_t>(b.NumFila)].LPtPrg;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            if (pezzoMigliore(px, py, h, pts[i], pts[i + 1], distMin))
                b.NumPezzoFila = static_cast<std::int32_t>(i);
    }
    if (w->Modalita == 3) {
        for (std::size_t c = 0; c < w->Curve.size(); ++c) {
            const CCurva& cv = w->Curve[c];
            if (!cv.Disegna)
                continue;
            for (std::size_t i = 0; i + 1 < cv.LPtCurva.size(); ++i)
                if (pezzoMigliore(px, py, h, cv.LPtCurva[i], cv.LPtCurva[i + 1], distMin)) {
                    b.NumCurva = static_cast<std::int32_t>(c);
                    b.NumPezzoCurva = static_cast<std::int32_t>(i);
                }
        }
    }
    return b;
}

bool SegmentoBersaglio(const TWork& w, const Bersaglio& b, double& ax, double& ay, double& bx, double& by)
{
    const TPunti* a = nullptr;
    const TPunti* e = nullptr;
    if (b.NumFila >= 0 && static_cast<std::size_t>(b.NumFila) < w.LFile.size()) {
        const TFile& f = w.LFile[static_cast<std::size_t>(b.NumFila)];
        a = &f.PT1;
        e = &f.PT2;
        if (b.NumPezzoFila >= 0 && static_cast<std::size_t>(b.NumPezzoFila) + 1 < f.LPtPrg.size()) {
            a = &f.LPtPrg[static_cast<std::size_t>(b.NumPezzoFila)];
            e = &f.LPtPrg[static_cast<std::size_t>(b.NumPezzoFila) + 1];
        }
    }
    if (b.NumCurva >= 0 && b.NumPezzoCurva >= 0 && static_cast<std::size_t>(b.NumCurva) < w.Curve.size()) {
        const auto& pts = w.Curve[static_cast<std::size_t>(b.NumCurva)].LPtCurva;
        if (static_cast<std::size_t>(b.NumPezzoCurva) + 1 < pts.size()) {
            a = &pts[static_cast<std::size_t>(b.NumPezzoCurva)];
            e = &pts[static_cast<std::size_t>(b.NumPezzoCurva) + 1];
        }
    }
    if (!a || !e)
        return false;
    ax = a->Est;
    ay = a->Nord;
    bx = e->Est;
    by = e->Nord;
    return true;
}

void CalcolaComando(const IngressiComando& in, const TGuidaAutomaticaDev& dev, StatoComando& s)
{
    const double H = in.H;
    // 1. Front point and the side vectors.
    const double L = in.DistAsseSterzo > 1.0 ? in.DistAsseSterzo : 1.0;
    const double MX = in.TX + L * std::cos(H);
    const double MY = in.TY + L * std::sin(H);
    const double LeftX = std::cos(H + kPiGuida / 2), LeftY = std::sin(H + kPiGuida / 2);
    const double RightX = std::cos(H - kPiGuida / 2), RightY = std::sin(H - kPiGuida / 2);
    // 3. Reset.
    const std::int32_t CmdOld = s.LastComando;
    s.SendComando.clear();
    s.DistFilaMin = s.DistFilaMax = s.DistFilaDir = 0.0;
    s.LastComando = 0;
    s.ControSterzata = false;
    // 4.
    if (!in.Lavoro || in.Automatico <= 0 || std::hypot(in.BX - in.AX, in.BY - in.AY) < kTolleranzaGuida)
        return;
    s.SendComando = "0";
    // 5.
    auto dist = [&](double x, double y) { return DistPRetta(x, y, in.AX, in.AY, in.BX, in.BY); };
    const double AngFila = TrovaAngolo(in.AX, in.AY, in.BX, in.BY);
    s.DistTracPerp = dist(in.TX, in.TY);
    s.TracDestra = dist(in.TX + RightX, in.TY + RightY) > dist(in.TX + LeftX, in.TY + LeftY);
    s.MusoDestra = dist(MX + RightX, MY + RightY) > dist(MX + LeftX, MY + LeftY);
    // 6. The speed gate (km/h) and the band.
    if (!(in.Speed >= kVelocitaMinimaGuida))
        return;
    const bool DirezOK = dist(MX, MY) < s.DistTracPerp;
    const double VicMin = std::fabs(dev.VicinanzaMin);
    const double VicMax = std::fabs(dev.VicinanzaMax);
    if (VicMax - VicMin < kTolleranzaGuida)
        return;
    // 7. Approach.
    const double U = std::clamp((s.DistTracPerp - VicMin) / (VicMax - VicMin), 0.0, 1.0);
    const double VicDir = U * dev.VicinanzaDir * kPiGuida / 200.0;
    const double Z = std::clamp(s.DistTracPerp, VicMin, VicMax);
    // 8. Magnitude.
    std::int32_t Cmd = dev.ComMinimo;
    if (!DirezOK)
        Cmd = dev.ComMinimo +
              static_cast<std::int32_t>(std::nearbyint((Z - VicMin) * (dev.ComMassimo - dev.ComMinimo) / (VicMax - VicMin)));
    s.DistFilaMin = VicMin;
    s.DistFilaMax = VicMax;
    s.DistFilaDir = VicDir;
    // 9. Direction.
    bool Steer = DirezOK && std::fabs(std::sin(H - AngFila)) > std::sin(VicDir) && VicDir > kTolleranzaGuida;
    int Verso = (s.MusoDestra ? 1 : -1) * (Steer ? -1 : 1);
    // 10. Wheel limit, reduced with the speed.
    const double target = SistemaAngolo((H - AngFila) + VicDir * (s.TracDestra ? -1.0 : 1.0) +
                                        (IsSimilarDirectionR(AngCheckRad(H), AngFila) ? 0.0 : kPiGuida));
    double Lim = std::min(std::fabs(target), dev.LimiteGradi * kPiGuida / 180.0);
    bool applica = false;
    const double fVol = riduzioneVelocita(in.Speed, dev.VolRidSpeedMin, dev.VolRidSpeedMax, dev.VolRidPercentage, applica);
    if (applica)
        Lim = fVol * Lim;
    // 11. Hold: the wheels beyond the limit are turned back.
    Steer = std::fabs(in.AngRuota) > Lim;
    if (Steer) {
        if (CmdOld > 0)
            Cmd = CmdOld;
        Verso = in.AngRuota < 0 ? 1 : -1;
    }
    // 12.
    s.LastComando = Cmd;
    // 13. Command reduction with the speed.
    const double fCom = riduzioneVelocita(in.Speed, dev.ComRidSpeedMin, dev.ComRidSpeedMax, dev.ComRidPercentage, applica);
    if (applica)
        Cmd = static_cast<std::int32_t>(std::nearbyint(fCom * Cmd));
    // 14.
    s.ControSterzata = Steer && VicDir > kTolleranzaGuida && s.TracDestra == s.MusoDestra;
    // 15.
    Cmd = Cmd * Verso * (dev.ComInverti ? -1 : 1);
    s.SendComando = std::to_string(Cmd);
}

std::int32_t VolanteDritto(const TGuidaAutomaticaDev& dev) { return dev.VolUsbMedio[indiceSensore(dev)]; }

double VolanteToAngolo(std::int32_t r, const TGuidaAutomaticaDev& dev)
{
    const std::size_t n = indiceSensore(dev);
    const std::int64_t span = std::llabs(static_cast<std::int64_t>(dev.VolUsbMassimo[n]) - dev.VolUsbMinimo[n]);
    if (r == 0 || span == 0)
        return 0.0;
    const double a = static_cast<double>(static_cast<std::int64_t>(r) - dev.VolUsbMedio[n]) * (kPiGuida / 2) /
                     static_cast<double>(span);
    return dev.VolInverti ? -a : a;
}

std::int32_t AngoloToVolante(double a, const TGuidaAutomaticaDev& dev)
{
    const std::size_t n = indiceSensore(dev);
    const double span = std::fabs(static_cast<double>(dev.VolUsbMassimo[n]) - dev.VolUsbMinimo[n]);
    double v = std::nearbyint(span * SistemaAngolo(a) / (kPiGuida / 2));
    if (dev.VolInverti)
        v = -v;
    return static_cast<std::int32_t>(dev.VolUsbMedio[n] + v);
}

double SistemaAngolo(double a)
{
    if (!std::isfinite(a))
        return 0.0;
    a = std::remainder(a, 2 * kPiGuida); // the same as subtracting turns, without the loop
    return a;
}

std::string MessaggioComando(std::string_view SendComando, std::uint32_t Differenza, const TGuidaAutomaticaDev& dev)
{
    const std::int32_t c = LVal(SendComando);
    if (c == 0)
        return {};
    const int w = static_cast<int>(std::to_string(std::max(dev.ComMinimo, dev.ComMassimo)).size());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3u(ms.) %*d%s", std::min<std::uint32_t>(Differenza, 999), w,
                  std::abs(c), (c > 0) != dev.ComInverti ? "<-" : "->");
    return buf;
}

std::optional<std::int32_t> CalibraVolante(int& ForzTaratura, RecordGuidaCalibrazione& c, double est, double nord,
                                           std::int32_t lettura, std::int32_t dritto, bool& finita)
{
    finita = false;
    // 1. A finish before 10 m is refused.
    if (ForzTaratura == 2 && c.Distanza < 10.0)
        ForzTaratura = 1;
    // 2. A sample every metre driven.
    if (ForzTaratura == 1 || ForzTaratura == 2) {
        const bool primo = c.Cont == 0;
        const double mosso = std::hypot(est - c.LastEst, nord - c.LastNord);
        if ((primo || mosso > 1.0) && lettura > 0) {
            ++c.Cont;
            c.Somma += lettura;
            c.Media = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(c.Somma) / c.Cont));
            if (!primo)
                c.Distanza += mosso;
            c.LastEst = est;
            c.LastNord = nord;
        }
        // 3.
        if (ForzTaratura == 1 && c.Distanza < kDistanzaTaratura)
            return std::nullopt;
    }
    // 4.
    std::optional<std::int32_t> d;
    if ((ForzTaratura == 1 || ForzTaratura == 2) && c.Cont > 0)
        d = c.Media - dritto;
    c = RecordGuidaCalibrazione{};
    ForzTaratura = 0;
    finita = true;
    return d;
}

// ---- The controller ---------------------------------------------------------

TGuidaAutomaticaGen::TGuidaAutomaticaGen(Dipendenze d) : d_(std::move(d)) {}

TGuidaAutomaticaGen::~TGuidaAutomaticaGen() { DisattThread(); }

void TGuidaAutomaticaGen::AttivaThread()
{
    std::lock_guard c(controllo_);
    if (thread_.joinable() || !d_.Porte || !d_.Attrezzo || !d_.Gnss || !d_.Orologio)
        return;
    const auto cfg = d_.Attrezzo->Corrente();
    if (!cfg || !(d_.Presente && d_.Presente()))
        return;
    const TGuidaAutomaticaDev& dev = cfg->GuidaAutomaticaDev;
    posVolante_.store(VolanteDritto(dev));
    // 1. The three ports (an empty name opens nothing).
    if (!dev.Porta.empty())
        d_.Porte->ApriPorta(dev.Porta, dev.BaudRate);
    if (!dev.PortaSensAng.empty())
        d_.Porte->ApriPorta(dev.PortaSensAng, dev.BaudRateSensAng[indiceSensore(dev)]);
    if (!dev.PortaInclin.empty())
        d_.Porte->ApriPorta(dev.PortaInclin, dev.BaudRateInclin);
    // 2. Simulator mode.
    std::error_code ec;
    const bool sim = !dev.FileName.empty() && std::filesystem::is_regular_file(dev.FileName, ec);
    {
        std::lock_guard lock(m_);
        porta_ = dev.Porta;
        portaSensAng_ = dev.PortaSensAng;
        portaInclin_ = dev.PortaInclin;
        modSimulator_ = sim;
        stato_ = StatoGuida{};
        stato_.ThreadAttivo = true;
        stato_.ModSimulator = sim;
        stato_.PosVolante = posVolante_.load();
        finito_ = false;
    }
    // 3. The safety warning, once per run.
    if (d_.Programma) {
        int mai = 0;
        d_.Programma->FinestraAvvertenze.compare_exchange_strong(mai, 1);
    }
    lastAuto_ = automatico_.load();
    motoreInMoto_ = false;
    timer_ = 0;
    timerIncl_ = 0;
    primaLettura_ = false;
    attivo_.store(true);
    // 4.
    thread_ = std::jthread([this](std::stop_token stop) { esegui(stop); });
}

void TGuidaAutomaticaGen::DisattThread()
{
    std::lock_guard c(controllo_);
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    thread_.join();
    chiudi();
}

void TGuidaAutomaticaGen::SegnalaArresto()
{
    std::lock_guard c(controllo_);
    if (thread_.joinable())
        thread_.request_stop();
}

bool TGuidaAutomaticaGen::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    std::lock_guard c(controllo_);
    if (!thread_.joinable())
        return true;
    {
        std::unique_lock lock(m_);
        if (!cv_.wait_until(lock, scadenza, [this] { return finito_; }))
            return false;
    }
    thread_.join();
    chiudi();
    return true;
}

void TGuidaAutomaticaGen::chiudi()
{
    std::string p, s, i;
    {
        std::lock_guard lock(m_);
        p = std::exchange(porta_, {});
        s = std::exchange(portaSensAng_, {});
        i = std::exchange(portaInclin_, {});
        stato_.ThreadAttivo = false;
        stato_.InclinazioneBolla = false;
    }
    for (const std::string* n : {&p, &s, &i})
        if (!n->empty())
            d_.Porte->ChiudiPorta(*n);
    attivo_.store(false);
}

std::int32_t TGuidaAutomaticaGen::Commuta()
{
    std::int32_t v = automatico_.load();
    while (!automatico_.compare_exchange_weak(v, -v)) {
    }
    return -v;
}

std::optional<double> TGuidaAutomaticaGen::DistanzaBarra() const
{
    if (!attivo_.load() || automatico_.load() != 1)
        return std::nullopt;
    std::lock_guard lock(m_);
    return stato_.Comando.DistTracPerp * (stato_.Comando.TracDestra ? -1.0 : 1.0);
}

StatoGuida TGuidaAutomaticaGen::Stato() const
{
    std::lock_guard lock(m_);
    StatoGuida s = stato_;
    s.ThreadAttivo = attivo_.load();
    s.Automatico = automatico_.load();
    s.PosVolante = posVolante_.load();
    return s;
}

bool TGuidaAutomaticaGen::InclinazioneBolla() const
{
    std::string p;
    {
        std::lock_guard lock(m_);
        p = portaInclin_;
    }
    return attivo_.load() && d_.Porte && !p.empty() && d_.Porte->IndicePorta(p) >= 0;
}

void TGuidaAutomaticaGen::ImpostaTestComando(std::string c)
{
    std::lock_guard lock(m_);
    testComando_ = std::move(c);
}

std::string TGuidaAutomaticaGen::TestComando() const
{
    std::lock_guard lock(m_);
    return testComando_;
}

void TGuidaAutomaticaGen::disinserisci(CausaDisinserimento causa)
{
    std::int32_t v = automatico_.load();
    while (v > 0 && !automatico_.compare_exchange_weak(v, -v)) {
    }
    if (d_.Avviso)
        d_.Avviso(causa);
}

bool TGuidaAutomaticaGen::posizioneValida() const
{
    const GnssSnapshot g = d_.Gnss->Snapshot();
    const std::uint32_t eta = platform::ticksBetween(g.ChkCom1_LastValidMessage, d_.Orologio->now());
    return g.ChkCom1_LastValidMessage != 0 && eta <= static_cast<std::uint32_t>(d_.LimitePosizione.count()) &&
           g.Precisione.NavValid != 0 && g.Precisione.IsFixed;
}

bool TGuidaAutomaticaGen::invia(const std::string& porta, const std::vector<std::vector<std::uint8_t>>& frames)
{
    bool ok = true;
    for (const auto& f : frames)
        ok = InviaFrameRtu(*d_.Porte, porta, f) && ok;
    return ok;
}

bool TGuidaAutomaticaGen::inviaStop(const std::string& porta)
{
    const bool ok = InviaFrameRtu(*d_.Porte, porta, FrameStop());
    if (ok)
        motoreInMoto_ = false;
    stopMancato_ = !ok;
    return ok;
}

void TGuidaAutomaticaGen::simulaVolante(const std::string& comando, const TGuidaAutomaticaDev& dev, double angRuota)
{
    if (comando.empty())
        return;
    const std::int32_t c = LVal(comando);
    const double den = dev.ComMassimo < 2 ? 1.0 : static_cast<double>(dev.ComMassimo);
    const double nuovo = angRuota + std::abs(c) / den * (c > 0 ? 1.0 : c < 0 ? -1.0 : 0.0) * kPiGuida / 180.0;
    posVolante_.store(AngoloToVolante(nuovo, dev));
}

void TGuidaAutomaticaGen::aggiornaFileSim(const TGuidaAutomaticaDev& dev, double angRuota)
{
    const std::filesystem::path file(dev.FileName);
    const std::string sezione = file.stem().string();
    const double dist = d_.DistAsseSterzo ? d_.DistAsseSterzo() : 0.0;
    IniFile::update(file, [&](IniFile& ini) {
        ini.writeFloat(sezione, "Angolo", angRuota);
        ini.writeFloat(sezione, "Distanza", dist);
    });
}

void TGuidaAutomaticaGen::passoSensore(const TGuidaAutomaticaDev& dev, std::stop_token stop)
{
    bool sim = false;
    {
        std::lock_guard lock(m_);
        sim = modSimulator_;
    }
    if (sim) {
        ultimaLettura_ = d_.Orologio->now();
        primaLettura_ = true;
        return;
    }
    TurnGuard turno(*d_.Porte, dev.PortaSensAng, kTurnoSensoreAngolo, stop);
    if (!turno)
        return;
    d_.Porte->RiapriPortaCaduta(dev.PortaSensAng); // a sensor plugged back in
    if (const auto v = LeggiSensoreAngolo(*d_.Porte, dev.PortaSensAng, dev.TypeSensAng, dev)) {
        posVolante_.store(*v);
        ultimaLettura_ = d_.Orologio->now();
        primaLettura_ = true;
    }
}

void TGuidaAutomaticaGen::passoInclinometro(const TGuidaAutomaticaDev& dev, std::stop_token stop, StatoGuida& st)
{
    st.InclinazioneBolla = !dev.PortaInclin.empty() && d_.Porte->IndicePorta(dev.PortaInclin) >= 0;
    st.UsaBollaDX = dev.UsaBollaDX;
    st.UsaBollaDY = dev.UsaBollaDY;
    if (!st.InclinazioneBolla || !d_.GestIncl)
        return;
    const platform::Tick ora = d_.Orologio->now();
    if (platform::ticksBetween(timerIncl_, ora) > kPeriodoInclinometroGuida) {
        TurnGuard turno(*d_.Porte, dev.PortaInclin, kTurnoInclinometroGuida, stop);
        if (turno) {
            timerIncl_ = ora;
            d_.GestIncl->InviaInclinometroVG50(dev.PortaInclin, dev.ChrBollaDX, dev.ChrBollaDY);
            const AngoliInclinometro a = d_.GestIncl->RiceviInclinometroVG50(dev.PortaInclin, dev.ChrBollaDX,
                                                                              dev.ChrBollaDY, dev.AsxBollaDX,
                                                                              dev.AsxBollaDY);
            st.InclDblDX = a.X;
            st.InclDblDY = a.Y;
            st.InclDblOKDX = a.OkX;
            st.InclDblOKDY = a.OkY;
        }
    }
    st.GradiDX = st.InclDblOKDX ? (st.InclDblDX - dev.BollaDblDX) * (dev.InvBollaDX ? -1.0 : 1.0) : 0.0;
    st.GradiDY = st.InclDblOKDY ? (st.InclDblDY - dev.BollaDblDY) * (dev.InvBollaDY ? -1.0 : 1.0) : 0.0;
    st.InclinOKDX = st.InclDblOKDX;
    st.InclinOKDY = st.InclDblOKDY;
}

void TGuidaAutomaticaGen::passoMotore(const TGuidaAutomaticaDev& dev, std::stop_token stop, StatoGuida& st)
{
    const std::string& porta = dev.Porta;
    TurnGuard turno(*d_.Porte, porta, kTurnoMotore, stop);
    if (!turno) {
        // No motor port: nothing can be steered.
        if (automatico_.load() == 1 && !stop.stop_requested())
            disinserisci(CausaDisinserimento::Porta);
        return;
    }
    // A driver unplugged and plugged back in: its port is opened again.
    d_.Porte->RiapriPortaCaduta(porta);

    const GnssSnapshot g = d_.Gnss->Snapshot();
    const bool posAttrezzo = d_.PosizioneAttrezzo && d_.PosizioneAttrezzo();
    const double H = VKTrovaDirTrattore(g, posAttrezzo);
    const double TX = g.StatoGPS.EstGPSCentro;
    const double TY = g.StatoGPS.NordGPSCentro;

    // 1. Working phase and receiver.
    bool lavoro = false;
    bool working = false;
    Bersaglio target;
    double ax = 0, ay = 0, bx = 0, by = 0;
    bool haSegmento = false;
    if (d_.Lavoro) {
        auto l = d_.Lavoro->Leggi();
        if (l) {
            lavoro = true;
            working = FaseLavorazione(l.get()) || FaseContorno(l.get());
            target = CalcoloVicinanza(l.get(), TX, TY, H);
            haSegmento = SegmentoBersaglio(*l, target, ax, ay, bx, by);
        }
    }
    std::int32_t v = automatico_.load();
    std::int32_t nuovo = v;
    do {
        nuovo = v;
        if (working && std::abs(nuovo) != 1)
            nuovo = std::abs(nuovo) - 1;
        if (!working && std::abs(nuovo) == 1)
            nuovo = 0;
        if (!(d_.RicevitoreRTK && d_.RicevitoreRTK()))
            nuovo = -std::abs(nuovo);
    } while (nuovo != v && !automatico_.compare_exchange_weak(v, nuovo));

    // Safety: a stale or degraded position, or a sensor that stopped
    // answering, disengages.
    if (automatico_.load() == 1) {
        if (!posizioneValida())
            disinserisci(CausaDisinserimento::Posizione);
        else if (!primaLettura_ ||
                 platform::ticksBetween(ultimaLettura_, d_.Orologio->now()) >
                     static_cast<std::uint32_t>(d_.LimiteSensore.count()))
            disinserisci(CausaDisinserimento::Sensore);
    }

    // 2.
    const platform::Tick ms = d_.Orologio->now();
    // 3.
    const std::int32_t a = automatico_.load();
    if (a != lastAuto_) {
        lastAuto_ = a;
        Inizializzazione.store(a == 1);
        Finalizzazione.store(a < 1);
    }
    auto filtro = [&dev](std::string t) { return dev.VediMsg ? t : std::string(); };
    bool fallito = false;
    // 4.
    if (Inizializzazione.exchange(false)) {
        timer_ = ms;
        const auto frames = FramesInizializzazione(dev.Ampere);
        st.MsgInizio = filtro(DumpFrames(frames));
        fallito = !invia(porta, frames) || fallito;
        if (d_.Messaggio)
            d_.Messaggio(st.MsgInizio);
    }
    // 5.
    if (Finalizzazione.exchange(false)) {
        timer_ = ms;
        st.MsgFine = filtro(DumpFrames({FrameStop()}));
        fallito = !inviaStop(porta) || fallito;
        if (d_.Messaggio)
            d_.Messaggio(st.MsgFine);
    }
    bool controllo = true;
    // 6. Driving calibration.
    if (ForzTaratura.load() >= 1) {
        std::int32_t x = automatico_.load();
        while (x > 0 && !automatico_.compare_exchange_weak(x, -x)) {
        }
        int f = ForzTaratura.load();
        int atteso = f;
        bool finita = false;
        const auto delta = CalibraVolante(f, st.Calibrazione, TX, TY, posVolante_.load(), VolanteDritto(dev), finita);
        if (delta && *delta != 0 && d_.Attrezzo) {
            const std::int32_t dd = *delta;
            d_.Attrezzo->ModificaCorrente([dd](TDatiAttrezzo& t) {
                TGuidaAutomaticaDev& g2 = t.GuidaAutomaticaDev;
                const std::size_t n = indiceSensore(g2);
                g2.VolUsbMedio[n] += dd;
                g2.VolUsbMinimo[n] += dd;
                g2.VolUsbMassimo[n] += dd;
            });
        }
        // A request the window made meanwhile (finish, cancel) wins over
        // this step's outcome.
        ForzTaratura.compare_exchange_strong(atteso, f);
        controllo = false;
    }
    // 7. One motor test.
    if (controllo) {
        std::string test;
        {
            std::lock_guard lock(m_);
            test = std::exchange(testComando_, {});
        }
        if (!test.empty()) {
            std::int32_t x = automatico_.load();
            while (x > 0 && !automatico_.compare_exchange_weak(x, -x)) {
            }
            if (g.StatoGPS.Speed > kVelocitaMassimaTest) {
                if (d_.Avviso)
                    d_.Avviso(CausaDisinserimento::TestInMoto);
            } else {
                const auto frames = ComandoSoftware(test, dev);
                st.MsgTest = DumpFrames(frames);
                fallito = !invia(porta, frames) || fallito;
                motoreInMoto_ = LVal(test) != 0 || (motoreInMoto_ && fallito);
                if (modSimulator_)
                    simulaVolante(test, dev, VolanteToAngolo(posVolante_.load(), dev));
            }
            controllo = false;
        }
    }
    // 8.
    if (controllo && TestContinuo.load())
        controllo = false;
    // 9. Control step.
    if (controllo) {
        st.AngRuota = VolanteToAngolo(posVolante_.load(), dev);
        if (modSimulator_)
            aggiornaFileSim(dev, st.AngRuota);
        st.Target = target;
        st.Differenza = platform::ticksBetween(timer_, ms);
        if (timer_ == 0 || st.Differenza > static_cast<std::uint32_t>(std::max(dev.MillisecAttesa, 0))) {
            timer_ = ms;
            IngressiComando in;
            in.Lavoro = lavoro;
            in.Automatico = automatico_.load();
            in.H = H;
            in.TX = TX;
            in.TY = TY;
            in.AngRuota = st.AngRuota;
            in.Speed = g.StatoGPS.Speed;
            in.DistAsseSterzo = d_.DistAsseSterzo ? d_.DistAsseSterzo() : 0.0;
            if (haSegmento) {
                in.AX = ax;
                in.AY = ay;
                in.BX = bx;
                in.BY = by;
            }
            CalcolaComando(in, dev, st.Comando);
            const auto frames = ComandoSoftware(st.Comando.SendComando, dev);
            if (!frames.empty()) {
                st.MsgGuida = filtro(DumpFrames(frames));
                fallito = !invia(porta, frames) || fallito;
                motoreInMoto_ = LVal(st.Comando.SendComando) != 0 || (motoreInMoto_ && fallito);
                if (modSimulator_)
                    simulaVolante(st.Comando.SendComando, dev, st.AngRuota);
                if (d_.Messaggio) {
                    const std::string t1 = MessaggioComando(st.Comando.SendComando, st.Differenza, dev);
                    d_.Messaggio(t1.empty() || st.MsgGuida.empty()
                                     ? t1 + st.MsgGuida
                                     : t1 + "\r\n" + std::string(20, '-') + "\r\n" + st.MsgGuida);
                }
            }
        }
    }
    // A write that did not go out: disengage and stop the motor.
    if (fallito) {
        if (automatico_.load() == 1)
            disinserisci(CausaDisinserimento::Motore);
        lastAuto_ = automatico_.load();
        inviaStop(porta);
    } else if (stopMancato_ && automatico_.load() != 1) {
        // A stop frame that could not go out (the driver's link was gone)
        // goes out as soon as the link is back.
        inviaStop(porta);
    }
}

void TGuidaAutomaticaGen::esegui(std::stop_token stop)
{
    auto protetto = [](const char* passo, auto&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            VKSalvaLOGErrori(std::string("ThreadGuidaAutomatica ") + passo + ": " + e.what());
        } catch (...) {
            VKSalvaLOGErrori(std::string("ThreadGuidaAutomatica ") + passo + ": unknown failure");
        }
        return false;
    };
    StatoGuida st = Stato();
    std::string portaMotore;
    while (!stop.stop_requested()) {
        const auto inizio = std::chrono::steady_clock::now();
        const auto cfg = d_.Attrezzo->Corrente();
        if (cfg) {
            const TGuidaAutomaticaDev& dev = cfg->GuidaAutomaticaDev;
            portaMotore = dev.Porta;
            protetto("sensor", [&] { passoSensore(dev, stop); });
            protetto("inclinometer", [&] { passoInclinometro(dev, stop, st); });
            if (!protetto("motor", [&] { passoMotore(dev, stop, st); })) {
                // A failure inside the motor step: the set may be half sent.
                if (automatico_.load() == 1)
                    disinserisci(CausaDisinserimento::Motore);
                lastAuto_ = automatico_.load();
                TurnGuard turno(*d_.Porte, portaMotore, kTurnoMotore, stop);
                if (turno)
                    protetto("stop", [&] { inviaStop(portaMotore); });
            }
        }
        {
            std::lock_guard lock(m_);
            const StatoGuida vecchio = stato_;
            stato_ = st;
            stato_.ThreadAttivo = vecchio.ThreadAttivo;
            stato_.ModSimulator = modSimulator_;
            ++st.Cicli;
            stato_.Cicli = st.Cicli;
        }
        // Never a cycle that spins: at least PausaMinima between two starts.
        std::unique_lock lock(m_);
        cv_.wait_until(lock, stop, inizio + d_.PausaMinima, [] { return false; });
    }
    // The thread stops: a motor that may still be moving, or that still
    // owes a stop frame, gets its stop frame, the one exit path every stop
    // takes. The turn is awaited without the stop (it was requested): other
    // users give it back after their exchange.
    if ((lastAuto_ == 1 || motoreInMoto_ || stopMancato_) && !portaMotore.empty()) {
        protetto("stop", [&] {
            TurnGuard turno(*d_.Porte, portaMotore, kTurnoMotore);
            if (turno)
                inviaStop(portaMotore);
        });
    }
    std::int32_t fine = 1;
    automatico_.compare_exchange_strong(fine, -1);
    if (d_.Messaggio)
        d_.Messaggio({});
    std::lock_guard lock(m_);
    finito_ = true;
    cv_.notify_all();
}

} // namespace velkor
