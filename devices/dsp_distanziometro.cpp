/*
 * Keeps the last distance of the laser meter in two atomics that are read without a lock.
 * PrimoTurno wakes the meter, then each Ciclo sends a request and reads its reply through gest_,
 * which stays empty when there are no ports.
 */
#include "devices/dsp_distanziometro.h"

#include <utility>

namespace velkor {

TDspDistanziometro::TDspDistanziometro(Dipendenze d) : TDspSeriale(d.Base), d_(std::move(d))
{
    if (d_.Base.Porte)
        gest_.emplace(*d_.Base.Porte, d_.PausaMs);
}

TDspDistanziometro::~TDspDistanziometro() { FermaLavoratore(); }

bool TDspDistanziometro::RiconosciModelli()
{
    mod_.store(Montato(kModello));
    return mod_.load();
}

std::optional<PortaDispositivo> TDspDistanziometro::PortaCorrente() const
{
    if (!d_.Impostazioni)
        return std::nullopt;
    const auto dev = d_.Impostazioni();
    if (!dev)
        return std::nullopt;
    return PortaDispositivo{dev->Porta, dev->BaudRate};
}

void TDspDistanziometro::PrimoTurno(std::string_view porta, std::stop_token st)
{
    if (gest_)
        gest_->IniziaDistanza(porta, std::move(st));
}

void TDspDistanziometro::Ciclo(std::string_view porta, std::stop_token st)
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!gest_ || !dev)
        return;
    gest_->InviaDistanza(porta, dev->Chr, st);
    if (st.stop_requested())
        return;
    const MisuraDistanza m = gest_->RiceviDistanza(porta, dev->Chr, st);
    if (st.stop_requested())
        return;
    distanza_.store(m.Dist);
    // Stored after the distance, so a reader that takes the flag first gets a distance at least as
    // new as it.
    distOK_.store(m.OK);
}

} // namespace velkor
