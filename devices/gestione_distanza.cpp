/*
 * Runs one laser reading over a serial port in separate steps, which a caller makes in the order
 * wake-up, request, reply; every step that uses the line ends in the same interruptible pause. The
 * frames are built and checked by stateless functions, and both directions derive the address byte
 * in the same way, so a reply with another address is refused. The steps report no transfer error
 * of their own: a failure shows up as a measurement whose OK is false.
 */
#include "devices/gestione_distanza.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/stringhe.h"
#include "positioning/porte_usate.h"

namespace velkor {

void TGestioneDistanza::pausa(const std::stop_token& stop) const
{
    if (pausaMs_ <= 0)
        return;
    // Nothing notifies this local condition variable and its predicate stays false, so the wait
    // ends at the timeout or on a stop request.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, stop, std::chrono::milliseconds(pausaMs_), [] { return false; });
}

std::uint8_t IndirizzoDistanza(std::string_view indirizzo)
{
    return static_cast<std::uint8_t>(LVal(indirizzo) & 0xFF);
}

std::vector<std::uint8_t> CheckSumDistanza(std::vector<std::uint8_t> bytes)
{
    if (bytes.size() < 2)
        return bytes;
    unsigned somma = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        somma += bytes[i];
    // For address "01" the bytes after AA add up to 01 + 20 + 01 = 22 hex, which becomes the ninth
    // byte.
    bytes.push_back(static_cast<std::uint8_t>(somma & 0xFF));
    return bytes;
}

std::vector<std::uint8_t> RichiestaDistanza(std::string_view indirizzo)
{
    if (indirizzo.empty())
        return {};
    return CheckSumDistanza({0xAA, IndirizzoDistanza(indirizzo), 0x00, 0x20, 0x00, 0x01, 0x00, 0x00});
}

MisuraDistanza DecodificaDistanza(std::span<const std::uint8_t> r, std::string_view indirizzo)
{
    MisuraDistanza m;
    if (r.size() != kLunghezzaRispostaDistanza || indirizzo.empty())
        return m;
    const std::uint8_t testa[6] = {0xAA, IndirizzoDistanza(indirizzo), 0x00, 0x22, 0x00, 0x03};
    for (std::size_t i = 0; i < 6; ++i)
        if (r[i] != testa[i])
            return m;
    // Bytes 00 00 30 39 make 12345 mm, so Dist becomes 12.345.
    const std::uint32_t mm = (std::uint32_t{r[6]} << 24) | (std::uint32_t{r[7]} << 16) | (std::uint32_t{r[8]} << 8) |
                             std::uint32_t{r[9]};
    m.OK = true;
    m.Dist = static_cast<double>(mm) / 1000.0;
    return m;
}

void TGestioneDistanza::IniziaDistanza(std::string_view porta, std::stop_token stop) const
{
    const std::uint8_t b = kRisveglioDistanza;
    porte_.ScritturaByteSuSeriale(porta, std::span<const std::uint8_t>(&b, 1), 0);
    pausa(stop);
}

void TGestioneDistanza::InviaDistanza(std::string_view porta, std::string_view indirizzo, std::stop_token stop) const
{
    const std::vector<std::uint8_t> richiesta = RichiestaDistanza(indirizzo);
    if (richiesta.empty())
        return;
    porte_.SvuotaIngresso(porta);
    porte_.ScritturaByteSuSeriale(porta, richiesta, 0);
    pausa(stop);
}

MisuraDistanza TGestioneDistanza::RiceviDistanza(std::string_view porta, std::string_view indirizzo,
                                                 std::stop_token stop) const
{
    const std::vector<std::uint8_t> r =
        porte_.LetturaByteConTempi(porta, {kAttesaRispostaDistanzaMs, kSilenzioRispostaDistanzaMs}, 64, 0);
    pausa(stop);
    return DecodificaDistanza(r, indirizzo);
}

} // namespace velkor
