// The autosteer's serial protocol: the Modbus RTU frames of the steering
// motor driver (slave 1, function 06) and of the register-reading angle
// sensor (function 03), the text request of the other angle sensor, and the
// frame dumps shown on the map.
//
// A frame is kept without its CRC; the CRC-16/MODBUS is appended when it is
// sent (low byte first). The builders are pure; InviaFrameRtu and the sensor
// exchange go through the port pool inside the caller's port turn.
//
// Replies are checked before use: the sensor's reply must come from slave 1
// with function 03, the byte count it announces and a good CRC. Before each
// request the port's input is thrown away, so a reply is never mixed with
// stale bytes (the motor driver's echoes, another device on a shared port).
// Between two frames the line stays quiet for at least 3.5 characters, so
// the slave sees each frame on its own at any speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

class TGuidaAutomaticaDev;
class TPorteUsate;

using FrameRtu = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSlaveGuida = 1;

// Motor driver registers.
inline constexpr std::uint16_t kRegCorrente = 0x0191;
inline constexpr std::uint16_t kRegModoPercorso0 = 0x6200;
inline constexpr std::uint16_t kRegModoPercorso1 = 0x6208;
inline constexpr std::uint16_t kRegControllo = 0x6002;
inline constexpr std::uint16_t kAvvioPercorso0 = 0x0010;
inline constexpr std::uint16_t kAvvioPercorso1 = 0x0011;
inline constexpr std::uint16_t kStop = 0x0040;

// One register write: 01 06 reg-hi reg-lo val-hi val-lo.
FrameRtu FrameScrittura(std::uint16_t registro, std::uint16_t valore);
// The stop frame 01 06 60 02 00 40 (the finalisation set).
FrameRtu FrameStop();
// The initialisation set: both path mode words, then the current in tenths
// of an ampere (Ampere limited to 0.1..5.6).
std::vector<FrameRtu> FramesInizializzazione(double Ampere);
// round(clamp(percent / 100, 0, 1) × |speed|).
std::int32_t ValoreAccelerazione(std::int64_t speed, std::int32_t percent);
// The command set of a command value: the stop frame for |c| < 1, else the
// speed, acceleration, deceleration, target position and start of path 0
// (c > 0) or path 1 (c < 0).
std::vector<FrameRtu> FramesComando(std::int64_t c, std::int32_t ComAccelerate, std::int32_t ComRun);
// ComandoSoftware: the command set of a command text; an empty text builds
// nothing.
std::vector<FrameRtu> ComandoSoftware(std::string_view comando, const TGuidaAutomaticaDev& dev);
// The read of one holding register at the channel's address: 01 03 00 ch 00 01.
FrameRtu RichiestaSensoreB(std::int32_t canale);

// The frame followed by its CRC, low byte first.
std::vector<std::uint8_t> ConCRC(std::span<const std::uint8_t> frame);

// Frames as two-digit upper-case hexadecimal bytes separated by one blank,
// frames separated by CR LF.
std::string DumpFrames(const std::vector<FrameRtu>& frames);

// The reading of a text sensor's reply: "Analog<ch>=value" up to the first
// CR; nullopt when the reply does not hold the channel.
std::optional<std::int32_t> LetturaSensoreA(std::string_view risposta, std::int32_t canale);

// The text sensor's reply is whole as far as the reading goes: the
// channel's "Analog<ch>=" has its line ended (CR or LF). A reply without
// the channel is never whole (it is read until the sensor falls quiet).
bool RispostaSensoreACompleta(std::string_view risposta, std::int32_t canale);
// A Modbus RTU reply is whole: an exception reply (function with its high
// bit) has 5 bytes, a register read 3 + its byte count + 2, a register write
// echoes 8; a reply of another function is whole as it is (it is refused).
bool RispostaRtuCompleta(std::span<const std::uint8_t> risposta);

// Why a register sensor's reply was refused (or Valida).
enum class EsitoRispostaB { Valida, Corta, Indirizzo, Funzione, Lunghezza, CRC };
struct RispostaSensoreB {
    EsitoRispostaB Esito = EsitoRispostaB::Corta;
    std::int32_t Valore = 0;
};
// The check of a Modbus RTU register-read reply: slave, function, byte
// count (the length is 3 + count + 2) and the CRC. Valida with `Dati` the
// data bytes, or why it was refused. `conteggio` -1 takes any count the
// length agrees with.
struct RispostaRtu {
    EsitoRispostaB Esito = EsitoRispostaB::Corta;
    std::span<const std::uint8_t> Dati;
};
RispostaRtu ControlloRispostaRtu(std::span<const std::uint8_t> risposta, std::uint8_t slave, std::uint8_t funzione,
                                 int conteggio = -1);

// The reading of a register sensor's reply, 01 03 n data... CRC, taken
// from the data bytes only: two data bytes give register × 256 (the scale
// of the calibration), three give the 24-bit value.
RispostaSensoreB LetturaSensoreB(std::span<const std::uint8_t> risposta);

// The quiet time before the next frame at this speed: 3.5 characters of 11
// bits, at least 1.75 ms (the fixed gap of Modbus above 19200 baud).
std::chrono::microseconds IntervalloRtu(int baud);

// Sends one frame with its CRC on the port (the caller holds its turn),
// then keeps the line quiet for max(10 ms, the 3.5-character gap). True
// when every byte went out.
bool InviaFrameRtu(TPorteUsate& porte, std::string_view porta, std::span<const std::uint8_t> frame);

// One exchange with the angle sensor of type `tipo` (0 text, 1 register):
// the input flushed, the request sent, the reply read and checked. nullopt
// when no usable reading came back.
std::optional<std::int32_t> LeggiSensoreAngolo(TPorteUsate& porte, std::string_view porta, std::int32_t tipo,
                                               const TGuidaAutomaticaDev& dev);

} // namespace velkor
