/*
 * Turns the distance readings of a left and a right bin into fill height and volume, and publishes
 * them in atomics for readers on other threads. The base class's worker calls PrimoTurno once and
 * then Ciclo every period; Ciclo reads both sides and hands each reading to aggiorna, which works
 * out the bin through MisuraVendemmiatrice. RicalcoloCassoni stands apart: it edits a settings
 * record and touches no device.
 */
#include "devices/dsp_vendemmiatrice.h"

#include <cmath>
#include <utility>

namespace velkor {

// The filled part is a trapezoid whose upper width grows linearly from L2 to L1. With H1 1, H2
// 1.5, L1 2, L2 1, L4 3 and d 1.0, Mis is 0.5, alto 1.5 and Vol (1 + 1.5) * 0.5 / 2 * 3 = 1.875. A
// NaN distance fails both comparisons and gives no measurement.
MisuraCassone MisuraVendemmiatrice(const GeometriaCassone& g, bool letturaOK, double d)
{
    MisuraCassone m;
    m.OK = letturaOK && g.H2 - g.H1 < d && d < g.H2;
    if (!m.OK)
        return m;
    m.Mis = g.H2 - d;
    if (g.H1 > 0.0000001) {
        const double alto = g.L2 + (g.L1 - g.L2) * m.Mis / g.H1;
        m.Vol = (g.L2 + alto) * m.Mis / 2.0 * g.L4;
        m.ConVolume = true;
    }
    return m;
}

bool RicalcoloCassoni(TDspVendemmiatriceDev& dev, std::optional<bool> lato)
{
    constexpr double kMinimo = 0.0000001;
    // All work is done on a copy, so a refusal on either side leaves dev untouched.
    TDspVendemmiatriceDev r = dev;
    if (lato) {
        const std::pair<double TDspVendemmiatriceDev::*, double TDspVendemmiatriceDev::*> coppie[] = {
            {&TDspVendemmiatriceDev::MisH1Sx, &TDspVendemmiatriceDev::MisH1Dx},
            {&TDspVendemmiatriceDev::MisH2Sx, &TDspVendemmiatriceDev::MisH2Dx},
            {&TDspVendemmiatriceDev::MisL1Sx, &TDspVendemmiatriceDev::MisL1Dx},
            {&TDspVendemmiatriceDev::MisL2Sx, &TDspVendemmiatriceDev::MisL2Dx},
            {&TDspVendemmiatriceDev::MisL3Sx, &TDspVendemmiatriceDev::MisL3Dx},
            {&TDspVendemmiatriceDev::MisL4Sx, &TDspVendemmiatriceDev::MisL4Dx},
        };
        for (const auto& [sx, dx] : coppie) {
            double& cambiato = *lato ? r.*dx : r.*sx;
            double& altro = *lato ? r.*sx : r.*dx;
            if (cambiato > kMinimo && !(altro > kMinimo))
                altro = cambiato;
        }
    }
    // Widths 2 and 1 with side 1.3 give q = 1.69 - 0.25 = 1.44 and height 1.2. A bin with a
    // dimension still unset keeps its height and counts as accepted.
    const auto altezza = [&](double l1, double l2, double l3, double& h1) {
        if (!(l1 > kMinimo && l2 > kMinimo && l3 > kMinimo))
            return true;
        const double mezza = (l1 - l2) / 2.0;
        const double q = l3 * l3 - mezza * mezza;
        if (q < 0.0)
            return false;
        h1 = std::sqrt(q);
        return true;
    };
    if (!altezza(r.MisL1Sx, r.MisL2Sx, r.MisL3Sx, r.MisH1Sx) || !altezza(r.MisL1Dx, r.MisL2Dx, r.MisL3Dx, r.MisH1Dx))
        return false;
    dev = r;
    return true;
}

// The base copies d.Base before d is moved into d_; from there on only d_ may be used.
TDspVendemmiatrice::TDspVendemmiatrice(Dipendenze d) : TDspSeriale(d.Base), d_(std::move(d))
{
    if (d_.Base.Porte)
        gest_.emplace(*d_.Base.Porte, d_.PausaMs);
}

TDspVendemmiatrice::~TDspVendemmiatrice() { FermaLavoratore(); }

void TDspVendemmiatrice::AttivaThread()
{
    if (!ThreadAttivo())
        for (Lato* l : {&sx_, &dx_}) {
            l->Mis.store(0.0);
            l->Vol.store(0.0);
            l->VolMax.store(0.0);
        }
    TDspSeriale::AttivaThread();
}

bool TDspVendemmiatrice::RiconosciModelli()
{
    mod_.store(Montato(kModello));
    return mod_.load();
}

std::optional<PortaDispositivo> TDspVendemmiatrice::PortaCorrente() const
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev)
        return std::nullopt;
    return PortaDispositivo{dev->Porta, dev->BaudRate};
}

void TDspVendemmiatrice::PrimoTurno(std::string_view porta, std::stop_token st)
{
    if (gest_)
        gest_->IniziaDistanza(porta, std::move(st));
}

// A refused reading still updates MisSch and MisOK, but Mis and Vol keep their last good values.
void TDspVendemmiatrice::aggiorna(Lato& l, const GeometriaCassone& g, const MisuraDistanza& m)
{
    const MisuraCassone c = MisuraVendemmiatrice(g, m.OK, m.Dist);
    l.MisSch.store(m.Dist);
    l.MisOK.store(c.OK);
    if (c.OK) {
        l.Mis.store(c.Mis);
        if (c.ConVolume)
            l.Vol.store(c.Vol);
    }
    // The highest volume only grows here; the unloading takes it with an
    // exchange, so a volume written meanwhile is never lost.
    const double v = l.Vol.load();
    double massimo = l.VolMax.load();
    while (v > massimo && !l.VolMax.compare_exchange_weak(massimo, v)) {
    }
}

void TDspVendemmiatrice::Ciclo(std::string_view porta, std::stop_token st)
{
    // Settings are fetched again each cycle, so changed geometry applies without a restart.
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!gest_ || !dev)
        return;
    gest_->InviaDistanza(porta, dev->ChrDistSx, st);
    const MisuraDistanza sx = gest_->RiceviDistanza(porta, dev->ChrDistSx, st);
    if (st.stop_requested())
        return;
    gest_->InviaDistanza(porta, dev->ChrDistDx, st);
    const MisuraDistanza dx = gest_->RiceviDistanza(porta, dev->ChrDistDx, st);
    // Both sides are published together at the end; a stop before that discards the left reading
    // too.
    if (st.stop_requested())
        return;
    aggiorna(sx_, {dev->MisH1Sx, dev->MisH2Sx, dev->MisL1Sx, dev->MisL2Sx, dev->MisL4Sx}, sx);
    aggiorna(dx_, {dev->MisH1Dx, dev->MisH2Dx, dev->MisL1Dx, dev->MisL2Dx, dev->MisL4Dx}, dx);
}

} // namespace velkor
