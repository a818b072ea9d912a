/*
 * Polls a Modbus RTU probe and publishes its two values as one pair. Each Ciclo fetches the
 * settings anew, sends one request through ScambioRtu, decodes and corrects the reply, and stores
 * the result under m_, from which the getters copy. Request, decoding, correction and exchange are
 * free functions that keep no state, so they also work outside the class for a caller that holds
 * the port's turn.
 */
#include "devices/dsp_mappe_resa_umidita.h"

#include <algorithm>
#include <utility>

#include "guidance/guida_automatica_protocollo.h"
#include "positioning/porte_usate.h"

namespace velkor {

// Named: the folder is compiled as one unit in the sanitizer builds.
namespace dsp_mappe_resa_umidita {

constexpr std::uint8_t kSlaveUmiditaMr = 1;
constexpr std::uint8_t kLetturaRegistriMr = 3;

} // namespace dsp_mappe_resa_umidita

using namespace dsp_mappe_resa_umidita;

std::vector<std::uint8_t> RichiestaUmidita() { return {kSlaveUmiditaMr, kLetturaRegistriMr, 0x00, 0x06, 0x00, 0x02}; }

double CorrezioneUmidita(double umidita, std::int32_t fattMolt)
{
    if (fattMolt <= 1)
        return umidita;
    // With u = 20 and a factor of 2, k = 0.8 x 1 x 2 = 1.6 and the result is 52. A reading above
    // 100 would make k negative; the floor at 0 returns it as read.
    const double k = std::max(0.0, (1.0 - umidita / 100.0) * (fattMolt - 1) * 2.0);
    return umidita * (1.0 + k);
}

LetturaUmidita DecodificaUmidita(std::span<const std::uint8_t> r, std::int32_t fattMolt)
{
    const RispostaRtu c = ControlloRispostaRtu(r, kSlaveUmiditaMr, kLetturaRegistriMr, 4);
    if (c.Esito != EsitoRispostaB::Valida)
        return {};
    LetturaUmidita l;
    // Big-endian hundredths: the bytes 09 C4 are 2500, so 25.00.
    l.Temperatura = ((c.Dati[0] << 8) | c.Dati[1]) / 100.0;
    l.Umidita = CorrezioneUmidita(((c.Dati[2] << 8) | c.Dati[3]) / 100.0, fattMolt);
    return l;
}

platform::SerialReadTimeouts TempiRispostaRtu(int baud)
{
    // 11 bits per character; the silence that ends a reply is ten characters
    // and at least 20 ms (a USB adapter hands bytes on up to 16 ms apart);
    // the first byte may take 100 ms of turnaround.
    const int carattereUs = baud > 0 ? 11'000'000 / baud : 1146;
    platform::SerialReadTimeouts t;
    // At 9600 baud a character takes 1145 us and ten give 11 ms, so the 20 ms floor applies and
    // the total is 120 ms; at 2400 baud they are 45 and 145 ms.
    t.intervalMs = std::max(20, carattereUs * 10 / 1000);
    t.totalMs = 100 + t.intervalMs;
    return t;
}

std::vector<std::uint8_t> ScambioRtu(TPorteUsate& porte, std::string_view porta, int baud,
                                     std::span<const std::uint8_t> frame)
{
    // Bytes left over from an earlier exchange would otherwise be taken for the start of this
    // reply.
    porte.SvuotaIngresso(porta);
    if (!InviaFrameRtu(porte, porta, frame))
        return {};
    return porte.LetturaByteConTempi(porta, TempiRispostaRtu(baud), 256, 0);
}

TDspMappeDiResaSensoreUmidita::TDspMappeDiResaSensoreUmidita(Dipendenze d)
    : TDspSeriale(d.Base), d_(std::move(d))
{
}

// The worker has to end here: after this body m_, lettura_ and the Ciclo override no longer exist.
TDspMappeDiResaSensoreUmidita::~TDspMappeDiResaSensoreUmidita() { FermaLavoratore(); }

double TDspMappeDiResaSensoreUmidita::Temperatura() const
{
    std::lock_guard l(m_);
    return lettura_.Temperatura;
}

double TDspMappeDiResaSensoreUmidita::Umidita() const
{
    std::lock_guard l(m_);
    return lettura_.Umidita;
}

std::optional<PortaDispositivo> TDspMappeDiResaSensoreUmidita::PortaCorrente() const
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev)
        return std::nullopt;
    return PortaDispositivo{dev->Porta, dev->BaudRate};
}

void TDspMappeDiResaSensoreUmidita::Ciclo(std::string_view porta, std::stop_token st)
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev || !Base().Porte || st.stop_requested())
        return;
    const std::vector<std::uint8_t> r = ScambioRtu(*Base().Porte, porta, dev->BaudRate, RichiestaUmidita());
    const LetturaUmidita v = DecodificaUmidita(r, dev->FattMolt);
    // The lock is taken after the exchange, so readers don't wait on the serial line. A failed
    // reply is stored too, replacing the last reading with zeros.
    std::lock_guard l(m_);
    lettura_ = v;
}

} // namespace velkor
