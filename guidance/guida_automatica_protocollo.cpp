/*
 * Builds Modbus RTU frames for a motor driver, checks the replies of a register-reading sensor and
 * parses those of a text sensor. A command value goes through FramesComando, which turns its sign
 * into a motion path and its size into a speed; InviaFrameRtu then adds the CRC, writes the bytes
 * and keeps the line quiet. LeggiSensoreAngolo runs one complete exchange: flush, request, read
 * until a completeness test is met, then check or parse. Apart from those two functions, which act
 * on the port pool, the code keeps no state and touches no device.
 */
#include "guidance/guida_automatica_protocollo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/dev_guida_automatica.h"
#include "core/stringhe.h"
#include "platform/numbers.h"
#include "positioning/checksum_dispositivi.h"
#include "positioning/porte_usate.h"

namespace velkor {

namespace {

constexpr std::uint8_t kFunzioneScrittura = 0x06;
constexpr std::uint8_t kFunzioneLettura = 0x03;
// Serves as the shortest pause after a sent frame and is also handed to the binary reply read as
// its timing argument.
constexpr int kPausaFrameMs = 10;

// The registers of one motion path; path 1 sits 8 registers above path 0.
struct RegistriPercorso {
    std::uint16_t Posizione; // high word; the low word follows
    std::uint16_t Velocita;
    std::uint16_t Accelerazione;
    std::uint16_t Decelerazione;
    std::uint16_t Avvio;
};
constexpr RegistriPercorso kPercorsi[2] = {
    {0x6201, 0x6203, 0x6204, 0x6205, kAvvioPercorso0},
    {0x6209, 0x620B, 0x620C, 0x620D, kAvvioPercorso1},
};

} // namespace

FrameRtu FrameScrittura(std::uint16_t registro, std::uint16_t valore)
{
    // Both words go out high byte first: register 0x6203 with value 0x012C gives 01 06 62 03 01
    // 2C.
    return {kSlaveGuida,
            kFunzioneScrittura,
            static_cast<std::uint8_t>(registro >> 8),
            static_cast<std::uint8_t>(registro & 0xFF),
            static_cast<std::uint8_t>(valore >> 8),
            static_cast<std::uint8_t>(valore & 0xFF)};
}

FrameRtu FrameStop() { return FrameScrittura(kRegControllo, kStop); }

std::vector<FrameRtu> FramesInizializzazione(double Ampere)
{
    // NaN reads as the least current.
    const double a = std::isnan(Ampere) ? 0.1 : std::clamp(Ampere, 0.1, 5.6);
    // Rounding rather than truncating keeps a product just under a whole number from losing a
    // tenth; 2.34 A gives 23. After the clamp the result lies in 1..56, so the narrowing cannot
    // overflow.
    const auto decimi = static_cast<std::uint16_t>(std::nearbyint(a * 10.0));
    return {FrameScrittura(kRegModoPercorso0, 0x0041), FrameScrittura(kRegModoPercorso1, 0x0041),
            FrameScrittura(kRegCorrente, decimi)};
}

std::int32_t ValoreAccelerazione(std::int64_t speed, std::int32_t percent)
{
    // Percentages outside 0..100 are limited, so the acceleration never exceeds the speed and
    // never turns negative.
    const double p = std::clamp(percent / 100.0, 0.0, 1.0);
    return static_cast<std::int32_t>(std::nearbyint(p * static_cast<double>(std::llabs(speed))));
}

std::vector<FrameRtu> FramesComando(std::int64_t c, std::int32_t ComAccelerate, std::int32_t ComRun)
{
    if (c == 0)
        return {FrameStop()};
    // The direction lives in the choice of path and in the sign of the target; the speed register
    // gets the magnitude alone.
    const RegistriPercorso& r = kPercorsi[c > 0 ? 0 : 1];
    // Limited before narrowing: 70000 becomes 65535, where a bare cast would wrap to 4464.
    const auto n = static_cast<std::uint16_t>(std::min<std::int64_t>(std::llabs(c), 0xFFFF));
    const auto a = static_cast<std::uint16_t>(ValoreAccelerazione(n, ComAccelerate));
    // Multiplied in 64 bits, then split into two words in two's complement. With ComRun 500 and a
    // negative c the target is -50000, sent as 0xFFFF and 0x3CB0.
    const std::int64_t corsa = static_cast<std::int64_t>(ComRun) * 100 * (c > 0 ? 1 : -1);
    const auto p = static_cast<std::uint32_t>(static_cast<std::int32_t>(corsa));
    // The order matters: the start word comes last, so the path already holds its new speed, ramps
    // and target when it is triggered.
    return {FrameScrittura(r.Velocita, n),
            FrameScrittura(r.Accelerazione, a),
            FrameScrittura(r.Decelerazione, a),
            FrameScrittura(r.Posizione, static_cast<std::uint16_t>(p >> 16)),
            FrameScrittura(static_cast<std::uint16_t>(r.Posizione + 1), static_cast<std::uint16_t>(p & 0xFFFF)),
            FrameScrittura(kRegControllo, r.Avvio)};
}

std::vector<FrameRtu> ComandoSoftware(std::string_view comando, const TGuidaAutomaticaDev& dev)
{
    if (comando.empty())
        return {};
    // A text that reads as 0 still yields the stop frame, unlike an empty text, which yields no
    // frame.
    return FramesComando(LVal(comando), dev.ComAccelerate, dev.ComRun);
}

FrameRtu RichiestaSensoreB(std::int32_t canale)
{
    // A negative channel becomes address 0 instead of wrapping to a high one; channel 300 is sent
    // as 01 2C.
    const auto ch = static_cast<std::uint16_t>(std::clamp(canale, 0, 0xFFFF));
    return {kSlaveGuida, kFunzioneLettura, static_cast<std::uint8_t>(ch >> 8), static_cast<std::uint8_t>(ch & 0xFF),
            0x00, 0x01};
}

std::vector<std::uint8_t> ConCRC(std::span<const std::uint8_t> frame)
{
    return GetCRC16(std::vector<std::uint8_t>(frame.begin(), frame.end()));
}

std::string DumpFrames(const std::vector<FrameRtu>& frames)
{
    std::string out;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (f > 0)
            out += "\r\n";
        for (std::size_t i = 0; i < frames[f].size(); ++i) {
            // Two digits and the terminator fit, since a byte prints as at most FF.
            char b[4];
            std::snprintf(b, sizeof b, "%02X", frames[f][i]);
            if (i > 0)
                out += ' ';
            out += b;
        }
    }
    return out;
}

std::optional<std::int32_t> LetturaSensoreA(std::string_view risposta, std::int32_t canale)
{
    const std::string chiave = "Analog" + std::to_string(canale);
    // The first "Analog<ch>" followed by "=" ("Analog1" never matches
    // inside "Analog12", nor a bare key whose line goes on elsewhere).
    for (std::size_t pos = risposta.find(chiave); pos != std::string_view::npos;
         pos = risposta.find(chiave, pos + 1)) {
        std::size_t dopo = pos + chiave.size();
        while (dopo < risposta.size() && (risposta[dopo] == ' ' || risposta[dopo] == '\t'))
            ++dopo;
        if (dopo >= risposta.size() || risposta[dopo] != '=')
            continue;
        // The value runs to the end of its line; a torn or garbled value is
        // no reading (never a 0).
        std::string_view valore = risposta.substr(dopo + 1);
        valore = valore.substr(0, valore.find_first_of("\r\n"));
        // The first matching key decides: if its value does not parse, the result is nullopt and
        // later lines with the same key are not tried.
        return platform::parseInt32(TRIMALL(valore));
    }
    return std::nullopt;
}

bool RispostaSensoreACompleta(std::string_view risposta, std::int32_t canale)
{
    const std::string chiave = "Analog" + std::to_string(canale);
    for (std::size_t pos = risposta.find(chiave); pos != std::string_view::npos;
         pos = risposta.find(chiave, pos + 1)) {
        std::size_t dopo = pos + chiave.size();
        while (dopo < risposta.size() && (risposta[dopo] == ' ' || risposta[dopo] == '\t'))
            ++dopo;
        if (dopo >= risposta.size())
            return false; // the key itself may go on
        if (risposta[dopo] != '=')
            continue;
        // Without a line end the digits may still be arriving: "Analog1=12" could be the start of
        // 123.
        return risposta.find_first_of("\r\n", dopo + 1) != std::string_view::npos;
    }
    return false;
}

bool RispostaRtuCompleta(std::span<const std::uint8_t> r)
{
    if (r.size() < 2)
        return false;
    if (r[1] & 0x80)
        return r.size() >= 5;
    // The size is tested before r[2] is read, because the count byte may not have arrived. A count
    // of 2 needs 7 bytes.
    if (r[1] == kFunzioneLettura)
        return r.size() >= 3 && r.size() >= 3u + r[2] + 2u;
    if (r[1] == kFunzioneScrittura)
        return r.size() >= 8;
    return true;
}

RispostaRtu ControlloRispostaRtu(std::span<const std::uint8_t> r, std::uint8_t slave, std::uint8_t funzione,
                                 int conteggio)
{
    RispostaRtu out;
    // Five bytes are the header of three plus the CRC; below that the default Corta stands, and
    // beyond it r[2] can be read.
    if (r.size() < 5)
        return out;
    if (r[0] != slave) {
        out.Esito = EsitoRispostaB::Indirizzo;
        return out;
    }
    // An exception reply to function 03 carries 0x83, so it is refused here as Funzione.
    if (r[1] != funzione) {
        out.Esito = EsitoRispostaB::Funzione;
        return out;
    }
    const std::size_t n = r[2];
    // The length must match exactly. With a count of 2, six bytes give Corta and eight give
    // Lunghezza; a count other than the one asked for also gives Lunghezza when enough bytes came.
    if ((conteggio >= 0 && n != static_cast<std::size_t>(conteggio)) || r.size() != 3 + n + 2) {
        out.Esito = r.size() < 3 + n + 2 ? EsitoRispostaB::Corta : EsitoRispostaB::Lunghezza;
        return out;
    }
    // The length check above guarantees that both CRC bytes exist at 3 + n and 3 + n + 1.
    const std::uint16_t crc = CRC16Modbus(r.data(), 3 + n);
    if (r[3 + n] != (crc & 0xFF) || r[3 + n + 1] != (crc >> 8)) {
        out.Esito = EsitoRispostaB::CRC;
        return out;
    }
    out.Esito = EsitoRispostaB::Valida;
    // Dati is a view into the caller's buffer and must not be used after that buffer is gone.
    out.Dati = r.subspan(3, n);
    return out;
}

RispostaSensoreB LetturaSensoreB(std::span<const std::uint8_t> r)
{
    RispostaSensoreB out;
    const RispostaRtu c = ControlloRispostaRtu(r, kSlaveGuida, kFunzioneLettura);
    // The general check accepted any count, so the two widths that can be converted are enforced
    // here.
    if (c.Esito == EsitoRispostaB::Valida && c.Dati.size() != 2 && c.Dati.size() != 3) {
        out.Esito = EsitoRispostaB::Lunghezza;
        return out;
    }
    out.Esito = c.Esito;
    if (c.Esito != EsitoRispostaB::Valida)
        return out;
    const auto& d = c.Dati;
    // Bytes 01 2C give 0x012C00 = 76800, which is 300 × 256; bytes 01 2C 05 give 76805.
    out.Valore = d.size() == 2 ? (d[0] << 16) | (d[1] << 8) : (d[0] << 16) | (d[1] << 8) | d[2];
    return out;
}

std::chrono::microseconds IntervalloRtu(int baud)
{
    if (baud <= 0)
        return std::chrono::microseconds(1750);
    // The + 1 rounds the division up. At 9600 baud this gives 4011 µs; at 115200 it gives 335 µs,
    // which the next line raises to 1750.
    const std::int64_t us = (35LL * 11 * 1'000'000) / (10LL * baud) + 1;
    return std::chrono::microseconds(std::max<std::int64_t>(us, 1750));
}

bool InviaFrameRtu(TPorteUsate& porte, std::string_view porta, std::span<const std::uint8_t> frame)
{
    if (frame.empty())
        return true;
    const std::vector<std::uint8_t> bytes = ConCRC(frame);
    // The pool's write returns once the bytes have left; the pause after it
    // is the frame gap, never shorter than 3.5 characters at this speed.
    const int scritti = porte.ScritturaByteSuSeriale(porta, bytes, 0);
    const auto slot = porte.Slot(porta);
    // The 10 ms pause covers the gap at 9600 baud, but at 2400 the gap is 16042 µs and wins. A
    // port without a slot counts as speed 0 and gets the fixed gap.
    const auto gap = std::max<std::chrono::microseconds>(std::chrono::milliseconds(kPausaFrameMs),
                                                         IntervalloRtu(slot ? slot->Velocita : 0));
    std::this_thread::sleep_for(gap);
    return scritti == static_cast<int>(bytes.size());
}

std::optional<std::int32_t> LeggiSensoreAngolo(TPorteUsate& porte, std::string_view porta, std::int32_t tipo,
                                               const TGuidaAutomaticaDev& dev)
{
    // A type other than 1 is handled as the text sensor and uses the first channel.
    const std::size_t n = tipo == 1 ? 1 : 0;
    const std::int32_t canale = dev.VolUsbCanale[n];
    porte.SvuotaIngresso(porta);
    if (n == 0) {
        // With no request text configured nothing is sent, yet the reply is still awaited.
        if (!dev.CmdUsbSensAng.empty())
            porte.ScritturaSuSeriale(porta, dev.CmdUsbSensAng, false, true);
        // A reply may come in several reads: read until the channel's line
        // has ended.
        const std::string risposta = porte.LetturaRispostaTesto(porta, [canale](std::string_view r) {
            return RispostaSensoreACompleta(r, canale) ? Completezza::Intera : Completezza::Incompleta;
        });
        if (risposta.empty())
            return std::nullopt;
        return LetturaSensoreA(risposta, canale);
    }
    if (!InviaFrameRtu(porte, porta, RichiestaSensoreB(canale)))
        return std::nullopt;
    const std::vector<std::uint8_t> risposta = porte.LetturaRispostaDaSeriale(
        porta,
        [](std::span<const std::uint8_t> r) {
            return RispostaRtuCompleta(r) ? Completezza::Intera : Completezza::Incompleta;
        },
        kPausaFrameMs);
    const RispostaSensoreB r = LetturaSensoreB(risposta);
    // A register value of 0 counts as no reading, whereas the text branch passes a parsed 0 on.
    if (r.Esito != EsitoRispostaB::Valida || r.Valore <= 0)
        return std::nullopt;
    return r.Valore;
}

} // namespace velkor
