/*
 * Carries commands to the modem and brings its answers back, over one serial port owned by porta_.
 * InviaComando wraps Scambia, which turns hexadecimal text into bytes, writes them once and reads
 * once. The port must be opened first; without it the exchanges send nothing and return an empty
 * answer.
 */
#include "radioutil/modem_radio.h"

#include <array>
#include <chrono>
#include <thread>

#include "radioutil/registri_radio.h"

namespace velkor {

namespace {

void pausaMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A write may take 20 ms per byte plus 250 ms.
int tempoScrittura(std::size_t count) { return static_cast<int>(20 * count + 250); }

} // namespace

ModemRadio::~ModemRadio() = default;

bool ModemRadio::Apri(const std::filesystem::path& device, std::string* why)
{
    // The port is exclusive, so the old handle has to go before the same device can be opened
    // again. A failed open therefore leaves no port at all.
    Chiudi();
    porta_ = platform::SerialPort::open(device, kBaudModem, nullptr, why);
    return porta_ != nullptr;
}

void ModemRadio::Chiudi() { porta_.reset(); }

std::size_t ModemRadio::LetturaByte(std::uint8_t* buf, std::size_t count, bool repeat, int pausa)
{
    if (!porta_ || count == 0)
        return 0;
    std::size_t n = 0;
    // A repeated read only goes on while the port lives: a port that failed
    // gives nothing at once, and the loop must not spin on it for ever.
    constexpr int kRipetizioniMassime = 1000;
    for (int i = 0; i < kRipetizioniMassime; ++i) {
        n = porta_->read(std::span<std::uint8_t>(buf, count), kTempiLettura);
        pausaMs(pausa);
        // The pause comes before this test, so it also follows the read that succeeds.
        if (!repeat || n > 0)
            break;
    }
    return n;
}

std::size_t ModemRadio::ScritturaByte(const std::uint8_t* bytes, std::size_t count, bool repeat, int pausa)
{
    if (!porta_ || count == 0)
        return 0;
    std::size_t n = 0;
    constexpr int kRipetizioniMassime = 1000;
    for (int i = 0; i < kRipetizioniMassime; ++i) {
        // The time-out grows with the length: 3 bytes get 20 * 3 + 250 = 310 ms.
        n = porta_->write(std::span<const std::uint8_t>(bytes, count), tempoScrittura(count));
        pausaMs(pausa);
        if (!repeat || n > 0)
            break;
    }
    return n;
}

// An empty result can mean bad command text, a closed port or a silent modem; the caller cannot
// tell these apart.
std::vector<std::uint8_t> ModemRadio::Scambia(std::string_view HexComando)
{
    const auto comando = HexToBytes(HexComando);
    if (!comando || comando->empty() || !porta_)
        return {};
    // The count written is not used here: the read follows in any case, and the answer alone tells
    // the caller how the exchange went.
    ScritturaByte(comando->data(), comando->size(), false, 1);
    std::array<std::uint8_t, kBufferRisposta> buf{};
    const std::size_t n = LetturaByte(buf.data(), buf.size(), false, 1);
    // Only the n bytes received are copied, so the zero filling of the buffer is never taken for
    // data.
    return {buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::string ModemRadio::InviaComando(std::string_view HexComando)
{
    const auto risposta = Scambia(HexComando);
    return BytesToHex(risposta);
}

} // namespace velkor
