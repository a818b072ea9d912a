#include "positioning/inclinometro_gen.h"

#include <exception>
#include <utility>

#include "core/attrezzo.h"
#include "core/log_errori.h"
#include "platform/port_resolver.h"
#include "core/stringhe.h"
#include "positioning/porte_usate.h"

namespace velkor {

namespace {

bool principaleAttivo(const TInclinometroDev& dev) { return dev.UsaBollaDX || dev.UsaBollaDY; }

std::string_view letteraX(const ModelliInclinometro& m) { return m.A2020 ? "e" : "f"; }
std::string_view letteraY(const ModelliInclinometro& m) { return m.A2020 ? "f" : "e"; }

} // namespace

TInclinometroGen::TInclinometroGen(Dipendenze d) : d_(std::move(d)) {}

TInclinometroGen::~TInclinometroGen() { DisattThread(); }

void TInclinometroGen::AttivaThread()
{
    std::lock_guard c(controllo_);
    if (thread_.joinable() || d_.Porte == nullptr || d_.GestIncl == nullptr || d_.Attrezzo == nullptr)
        return;
    const ModelliInclinometro m = d_.Modelli ? d_.Modelli() : ModelliInclinometro{};
    const auto cfg = d_.Attrezzo->Corrente();
    {
        std::lock_guard lock(m_);
        modelli_ = m;
    }
    if (!m.Qualcuno() || !cfg)
        return;
    const TInclinometroDev& dev = cfg->InclinometroDev;
    const std::string porta = dev.Porta;
    d_.Porte->ApriPorta(porta, dev.BaudRate[static_cast<std::size_t>(m.Usb() ? 1 : 0)]);
    {
        std::lock_guard lock(m_);
        porta_ = porta;
        finito_ = false;
    }
    attivo_.store(true);
    thread_ = std::jthread([this, porta, m](std::stop_token stop) { esegui(stop, porta, m); });
}

void TInclinometroGen::DisattThread()
{
    std::lock_guard c(controllo_);
    if (!thread_.joinable())
        return;
    attivo_.store(false);
    thread_.request_stop();
    thread_.join();
    chiudi();
}

void TInclinometroGen::SegnalaArresto()
{
    std::lock_guard c(controllo_);
    if (!thread_.joinable())
        return;
    attivo_.store(false);
    thread_.request_stop();
}

bool TInclinometroGen::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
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

void TInclinometroGen::chiudi()
{
    std::string porta;
    {
        std::lock_guard lock(m_);
        porta = std::move(porta_);
        porta_.clear();
    }
    d_.Porte->ChiudiPorta(porta);
}

ModelliInclinometro TInclinometroGen::Modelli() const
{
    std::lock_guard lock(m_);
    return modelli_;
}

int TInclinometroGen::NumeroBaudRate() const { return Modelli().Usb() ? 1 : 0; }

bool TInclinometroGen::DoppioInclinometro() const
{
    return Modelli().VG50 && d_.DoppioGPSAttivo && d_.DoppioGPSAttivo();
}

bool TInclinometroGen::secondarioAttivo(const TInclinometroDev& dev, const ModelliInclinometro& m) const
{
    return m.VG50 && d_.DoppioGPSAttivo && d_.DoppioGPSAttivo() && (dev.UsaBolla2DX || dev.UsaBolla2DY);
}

bool TInclinometroGen::InclinPrincipaleAttivo() const
{
    const auto cfg = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    return cfg && principaleAttivo(cfg->InclinometroDev);
}

bool TInclinometroGen::InclinSecondarioAttivo() const
{
    const auto cfg = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    return cfg && secondarioAttivo(cfg->InclinometroDev, Modelli());
}

LettureInclinometro TInclinometroGen::Letture() const
{
    std::lock_guard lock(m_);
    return letture_;
}

bool TInclinometroGen::PortaNonSimulata(std::string_view porta) const
{
    if (!attivo_.load())
        return false;
    std::lock_guard lock(m_);
    return !porta_.empty() &&
           Upper(platform::normalizePortName(porta)) == Upper(platform::normalizePortName(porta_));
}

void TInclinometroGen::FontiGeometria(FonteInclinazione& Inclinometro1, FonteInclinazione& Inclinometro2) const
{
    Inclinometro1 = {};
    Inclinometro2 = {};
    const auto cfg = d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
    if (!attivo_.load() || !cfg)
        return;
    const TInclinometroDev& dev = cfg->InclinometroDev;
    const LettureInclinometro l = Letture();
    Inclinometro1.Attiva = true;
    Inclinometro1.X = {dev.UsaBollaDX, l.GradiDX, l.InclinOKDX};
    Inclinometro1.Y = {dev.UsaBollaDY, l.GradiDY, l.InclinOKDY};
    if (!l.Doppio)
        return;
    Inclinometro2.Attiva = true;
    Inclinometro2.X = {dev.UsaBolla2DX, l.Gradi2DX, l.Inclin2OKDX};
    Inclinometro2.Y = {dev.UsaBolla2DY, l.Gradi2DY, l.Inclin2OKDY};
}

void TInclinometroGen::inizializzazione(const TInclinometroDev& dev, const std::string& porta,
                                        const ModelliInclinometro& m)
{
    if (!principaleAttivo(dev) && !secondarioAttivo(dev, m))
        return;
    if (m.VG50)
        d_.GestIncl->IniziaInclinometroVG50(porta);
    else if (m.RS485)
        d_.GestIncl->IniziaInclinometroRS485(porta, dev.LtrSxBollaDX, dev.LtrSxBollaDY);
}

void TInclinometroGen::ciclo(const TInclinometroDev& dev, const std::string& porta, const ModelliInclinometro& m,
                             LettureInclinometro& l)
{
    TGestioneInclinazione& g = *d_.GestIncl;
    const bool principale = principaleAttivo(dev);
    l.Doppio = m.VG50 && d_.DoppioGPSAttivo && d_.DoppioGPSAttivo();
    const bool secondario = l.Doppio && (dev.UsaBolla2DX || dev.UsaBolla2DY);
    auto primario = [&l](const AngoliInclinometro& a) {
        l.InclDblDX = a.X;
        l.InclDblDY = a.Y;
        l.InclDblOKDX = a.OkX;
        l.InclDblOKDY = a.OkY;
    };

    // ElaborazionePrincipale
    if (principale) {
        if (m.VG50) {
            g.InviaInclinometroVG50(porta, dev.ChrBollaDX, dev.ChrBollaDY);
            primario(g.RiceviInclinometroVG50(porta, dev.ChrBollaDX, dev.ChrBollaDY, dev.AsxBollaDX, dev.AsxBollaDY));
        } else if (m.RS485) {
            primario(g.RiceviInclinometroRS485(porta, dev.LtrSxBollaDX, dev.LtrDxBollaDX, dev.LtrSxBollaDY,
                                               dev.LtrDxBollaDY));
        } else if (m.B2020) {
            primario(g.RiceviInclinometroBinario(porta));
        } else if (m.Analogico()) {
            g.RiceviInclinometroAnalogico(porta, letteraX(m), letteraY(m), l.InclinazioneDX, l.InclinazioneDY);
        }
    }
    // ElaborazioneSecondario
    if (secondario) {
        g.InviaInclinometroVG50(porta, dev.ChrBolla2DX, dev.ChrBolla2DY);
        const AngoliInclinometro a =
            g.RiceviInclinometroVG50(porta, dev.ChrBolla2DX, dev.ChrBolla2DY, dev.AsxBolla2DX, dev.AsxBolla2DY);
        l.InclDbl2DX = a.X;
        l.InclDbl2DY = a.Y;
        l.InclDbl2OKDX = a.OkX;
        l.InclDbl2OKDY = a.OkY;
    }
    // CalcoloGradiPrincipale
    if (principale) {
        if (m.Analogico()) {
            InclinazioneToGradiLimite(l.InclinazioneDX, dev.BollaDX, dev.MinBollaDX, dev.MaxBollaDX, dev.InvBollaDX,
                                      l.GradiDX, l.InclinOKDX);
            InclinazioneToGradiLimite(l.InclinazioneDY, dev.BollaDY, dev.MinBollaDY, dev.MaxBollaDY, dev.InvBollaDY,
                                      l.GradiDY, l.InclinOKDY);
        } else {
            InclinazioneToGradiBolla(l.InclDblDX, dev.BollaDblDX, l.InclDblOKDX, dev.InvBollaDX, l.GradiDX,
                                     l.InclinOKDX);
            InclinazioneToGradiBolla(l.InclDblDY, dev.BollaDblDY, l.InclDblOKDY, dev.InvBollaDY, l.GradiDY,
                                     l.InclinOKDY);
        }
    }
    // CalcoloGradiSecondario
    if (secondario) {
        InclinazioneToGradiBolla(l.InclDbl2DX, dev.BollaDbl2DX, l.InclDbl2OKDX, dev.InvBolla2DX, l.Gradi2DX,
                                 l.Inclin2OKDX);
        InclinazioneToGradiBolla(l.InclDbl2DY, dev.BollaDbl2DY, l.InclDbl2OKDY, dev.InvBolla2DY, l.Gradi2DY,
                                 l.Inclin2OKDY);
    }
}

void TInclinometroGen::esegui(std::stop_token stop, std::string porta, ModelliInclinometro modelli)
{
    auto protetto = [](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            VKSalvaLOGErrori(std::string("ThreadInclinometro: ") + e.what());
        } catch (...) {
            VKSalvaLOGErrori("ThreadInclinometro: unknown failure");
        }
    };
    if (const auto cfg = d_.Attrezzo->Corrente()) {
        TurnGuard turno(*d_.Porte, porta, kTurnoInclinometro, stop);
        if (turno)
            protetto([&] { inizializzazione(cfg->InclinometroDev, porta, modelli); });
    }

    LettureInclinometro l = Letture();
    auto prossimo = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
        {
            // Asleep until the next cycle; a stop wakes it at once.
            std::unique_lock lock(m_);
            cv_.wait_until(lock, stop, prossimo, [] { return false; });
        }
        if (stop.stop_requested())
            break;
        prossimo = std::chrono::steady_clock::now() + d_.Periodo;
        // The configuration of this cycle, its port read again.
        const auto cfg = d_.Attrezzo->Corrente();
        if (!cfg)
            continue;
        const TInclinometroDev& dev = cfg->InclinometroDev;
        TurnGuard turno(*d_.Porte, dev.Porta, kTurnoInclinometro, stop);
        if (!turno)
            continue;
        // A failure skips the rest of the cycle; what was read stays.
        protetto([&] { ciclo(dev, dev.Porta, modelli, l); });
        {
            std::lock_guard lock(m_);
            letture_ = l;
        }
        cicli_.fetch_add(1);
    }
    std::lock_guard lock(m_);
    finito_ = true;
    cv_.notify_all();
}

SorgenteLetture LettureGrezze(const TInclinometroGen& gen)
{
    return [&gen] {
        const LettureInclinometro l = gen.Letture();
        const bool ok = gen.ThreadAttivo();
        return LettureAssi{{static_cast<double>(l.InclinazioneDX), ok}, {static_cast<double>(l.InclinazioneDY), ok}};
    };
}

SorgenteLetture LettureGradi(const TInclinometroGen& gen, bool secondario)
{
    return [&gen, secondario] {
        const LettureInclinometro l = gen.Letture();
        const bool on = gen.ThreadAttivo(); // a stopped thread's last readings are not live
        if (secondario)
            return LettureAssi{{l.InclDbl2DX, on && l.InclDbl2OKDX}, {l.InclDbl2DY, on && l.InclDbl2OKDY}};
        return LettureAssi{{l.InclDblDX, on && l.InclDblOKDX}, {l.InclDblDY, on && l.InclDblOKDY}};
    };
}

} // namespace velkor
