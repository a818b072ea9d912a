/*
 * Decides in each cycle whether the mast's lead is locked and writes that state to the board.
 * Ciclo gathers the inputs, DecisioneBloccoPiombo judges them against the previous state, and
 * invia builds the line and writes it; Riposo writes the release. bloccato_ carries the state from
 * one cycle to the next.
 */
#include "devices/dsp_controllo_piombo.h"

#include <utility>

#include "core/stringhe.h"
#include "positioning/porte_usate.h"

namespace velkor {

bool DecisioneBloccoPiombo(const IngressiPiombo& in, bool bloccato)
{
    // The negated test also catches a NaN speed, which compares false with 0.5 and so releases the
    // lock.
    if (!(in.VelocitaKmh < 0.5) || !in.MetroAttivo)
        return false;
    if (!in.DistOK)
        return bloccato;
    // LimiteBlocco is in cm, the rest in m: with limit 10, Dz 1.00 and Distanza 1.25 give -0.25,
    // below -0.10, so locked; Distanza 1.05 gives -0.05, not locked.
    return (in.Dz - in.Distanza) < -static_cast<double>(in.LimiteBlocco) / 100.0;
}

std::string ComandoPiombo(std::string_view cmd, bool blocca)
{
    std::string s(cmd);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s + (blocca ? "1023" : "0");
}

TDspControlloPiombo::TDspControlloPiombo(Dipendenze d) : TDspSeriale(d.Base), d_(std::move(d)) {}

TDspControlloPiombo::~TDspControlloPiombo() { FermaLavoratore(); }

bool TDspControlloPiombo::RiconosciModelli()
{
    mod_.store(Montato(kModello050327));
    return mod_.load();
}

std::optional<PortaDispositivo> TDspControlloPiombo::PortaCorrente() const
{
    if (!d_.Impostazioni)
        return std::nullopt;
    const auto dev = d_.Impostazioni();
    if (!dev)
        return std::nullopt;
    return PortaDispositivo{dev->Porta, dev->BaudRate};
}

void TDspControlloPiombo::invia(std::string_view porta, bool blocca)
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev || !Base().Porte)
        return;
    Base().Porte->ScritturaSuSeriale(porta, ComandoPiombo(dev->Cmd, blocca), false, true);
}

void TDspControlloPiombo::Ciclo(std::string_view porta, std::stop_token st)
{
    (void)st;
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev)
        return;
    IngressiPiombo in = d_.Ingressi ? d_.Ingressi() : IngressiPiombo{};
    in.LimiteBlocco = dev->LimiteBlocco;
    const bool prima = bloccato_.load();
    const bool blocca = DecisioneBloccoPiombo(in, prima);
    const auto adesso = std::chrono::steady_clock::now();
    if (blocca != prima || !inviato_ || adesso - *inviato_ >= d_.Ripeti) {
        invia(porta, blocca);
        inviato_ = adesso;
    }
    bloccato_.store(blocca);
}

void TDspControlloPiombo::Riposo(std::string_view porta)
{
    invia(porta, false);
    bloccato_.store(false);
    // Forgetting the time makes the next cycle send its line at once, even when the state has not
    // changed.
    inviato_.reset();
}

} // namespace velkor
