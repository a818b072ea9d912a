// The grain humidity probe: a Modbus RTU slave (address 1) whose holding
// registers 6 and 7 hold the grain temperature and the relative humidity in
// hundredths. Polled once per period on turn 113; the yield map reads the
// same probe through its own port when its humidity option is on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/dev_seriali.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_seriale.h"
#include "platform/serial_port.h"

namespace velkor {

class TPorteUsate;

struct LetturaUmidita {
    double Temperatura = 0.0;
    double Umidita = 0.0;
};

// The request without its CRC: slave 1, read holding registers 6 and 7.
std::vector<std::uint8_t> RichiestaUmidita();
// The correction of the humidity by the factor `fattMolt`: with a factor
// above 1, k = (1 - u/100) x (f - 1) x 2 (not below 0) and u x (1 + k);
// otherwise u as read.
double CorrezioneUmidita(double umidita, std::int32_t fattMolt);
// One reply: valid only as 01 03 04, four data bytes and a matching CRC (9
// bytes); the two words big-endian in hundredths, the humidity corrected.
// Anything else reads 0 and 0.
LetturaUmidita DecodificaUmidita(std::span<const std::uint8_t> risposta, std::int32_t fattMolt);

// The time-outs of a Modbus reply read: the slave's turnaround before the
// first byte, then the reply ends at a silence well above the 3.5-character
// gap (at least 20 ms). A longer reply than expected is read whole (and
// refused).
platform::SerialReadTimeouts TempiRispostaRtu(int baud);
// One Modbus RTU exchange on a port whose turn the caller holds: the input
// flushed, the frame sent with its CRC and the line quiet, the reply read
// with TempiRispostaRtu. Empty when nothing came.
std::vector<std::uint8_t> ScambioRtu(TPorteUsate& porte, std::string_view porta, int baud,
                                     std::span<const std::uint8_t> frame);

class TDspMappeDiResaSensoreUmidita final : public TDspSeriale<TDspMappeDiResaSensoreUmiditaGen> {
public:
    static constexpr std::string_view kModello = "Sensore umidità";
    static constexpr int kTurno = 113;

    struct Dipendenze {
        DipendenzeDspSeriale Base;
        std::function<std::optional<TDspMappeDiResaSensoreUmiditaDev>()> Impostazioni;
    };

    explicit TDspMappeDiResaSensoreUmidita(Dipendenze d);
    ~TDspMappeDiResaSensoreUmidita() override;

    double Temperatura() const override;
    double Umidita() const override;

protected:
    bool RiconosciModelli() override { return Montato(kModello); }
    std::optional<PortaDispositivo> PortaCorrente() const override;
    int Turno() const override { return kTurno; }
    void Ciclo(std::string_view porta, std::stop_token st) override;

private:
    Dipendenze d_;
    // Both values of one reading together: a reader never mixes two.
    mutable std::mutex m_;
    LetturaUmidita lettura_;
};

} // namespace velkor
