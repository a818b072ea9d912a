// The serial link to the radio modem: one port, opened exclusively at 9600
// 8N1 (the only setting the modem accepts in configuration mode), and the
// command exchange in hexadecimal text.
//
// Every command is one write and one read: the read also takes the modem's
// echo of a register write, so no echo is left in the input to be taken for
// the front of the next answer. A read ends 200 ms after the last byte, or
// 2 ms per buffer byte + 200 ms (712 ms) after it started.
//
// Not thread-safe: one thread at a time exchanges on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_port.h"

namespace velkor {

inline constexpr int kBaudModem = 9600;
// Bytes one read takes at most.
inline constexpr std::size_t kBufferRisposta = 256;
inline constexpr platform::SerialReadTimeouts kTempiLettura{2 * static_cast<int>(kBufferRisposta) + 200, 200};

class ModemRadio {
public:
    ModemRadio() = default;
    ~ModemRadio();
    ModemRadio(const ModemRadio&) = delete;
    ModemRadio& operator=(const ModemRadio&) = delete;

    // Opens `device` (a permitted device path) for the exchanges, releasing a
    // port opened before. False, with the reason in *why, when it cannot be
    // opened or set up.
    bool Apri(const std::filesystem::path& device, std::string* why = nullptr);
    bool Aperto() const { return porta_ != nullptr; }
    void Chiudi();

    // Writes the bytes of `HexComando` and returns the answer read after it,
    // as BytesToHex text (empty when nothing came). A text that is not a
    // command gives an empty answer and sends nothing.
    std::string InviaComando(std::string_view HexComando);
    // The same, with the answer as bytes.
    std::vector<std::uint8_t> Scambia(std::string_view HexComando);

    // Reads up to `count` bytes into `buf`, repeating while `repeat` and
    // nothing came; sleeps `pausa` ms after each read. The bytes read.
    std::size_t LetturaByte(std::uint8_t* buf, std::size_t count, bool repeat, int pausa);
    // Writes `count` bytes, repeating while `repeat` and nothing was written;
    // sleeps `pausa` ms after each write. The bytes written.
    std::size_t ScritturaByte(const std::uint8_t* bytes, std::size_t count, bool repeat, int pausa);

private:
    std::unique_ptr<platform::SerialPort> porta_;
};

} // namespace velkor
