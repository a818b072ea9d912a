// The serial tilt sensors (GestIncl): frame builders and parsers of the four
// kinds the terminal reads, and the two ways a reading becomes degrees.
//
//   VG50        binary, addressed, BCD angles, answer on request
//   RS485       text, each value between two letters
//   2020 B USB  binary stream of "55 53" angle frames
//   2020 A USB, 2019 A USB   text, raw integers between a letter and its capital
//
// Every caller (the implement inclinometer, the autosteer, the pile driver,
// the Industry 4.0 boards) reads its own port within its own turn of the
// port pool. The bytes of a binary read that do not form a whole frame yet
// are kept for the next read of the same port, so one device's bytes never
// reach another device's parser.
//
// A reading is valid only when its frame is whole and checks out: out of
// order delimiters, a bad checksum or a wrong length give "not ok", never a
// 0 reported as good.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "positioning/porte_usate.h"

namespace velkor {

// The two angles of one read, degrees.
struct AngoliInclinometro {
    double X = 0.0;
    double Y = 0.0;
    bool OkX = false;
    bool OkY = false;
};

// VG50 frame builders (AA the address, FF the frequency code, CS the low 8
// bits of the sum of every byte after the leading 77).
std::vector<std::uint8_t> FrameFrequenzaVG50(std::uint8_t indirizzo, std::uint8_t frequenza);
std::vector<std::uint8_t> FrameSalvaVG50(std::uint8_t indirizzo);
std::vector<std::uint8_t> FrameLetturaVG50(std::uint8_t indirizzo);

// The parsers on bytes already read; `resto` holds the kept bytes of the
// port on entry and on return.
//
// VG50 answers 77 0D AA 84 + three signed-BCD fields + CS. An empty address
// or axis text leaves that axis out.
AngoliInclinometro DecodificaVG50(std::vector<std::uint8_t>& resto, std::span<const std::uint8_t> letti,
                                  std::string_view IndX, std::string_view IndY, std::string_view AsseX,
                                  std::string_view AsseY);
// "55 53" frames: X, Y and a third unused value as u16 little endian; the
// 11-byte form also carries a temperature and a sum byte, which is checked.
AngoliInclinometro DecodificaBinario(std::vector<std::uint8_t>& resto, std::span<const std::uint8_t> letti);
// The number between the left and the right letter of each axis (one
// character each); ok only for a number found in that order.
AngoliInclinometro DecodificaRS485(std::string_view testo, std::string_view SxX, std::string_view DxX,
                                   std::string_view SxY, std::string_view DxY);
// The integer between a letter and the same letter in upper case; 0 when
// missing or not an integer.
std::int32_t DecodificaAnalogico(std::string_view testo, std::string_view Lettera);

// When a reply read in several reads is whole (a USB adapter pauses inside
// a reply): the bytes read so far, after the bytes kept for the port.
//
// VG50: whole when every non-empty address has its answer, whole and
// checked; not yet when an answer has begun and is not whole; when only
// whole answers came and one is still owed, more may follow a little later
// (Righe); when nothing but noise came, nothing more is awaited (Intera: a
// device thread such as the autosteer's is not held for it).
Completezza RispostaVG50Completa(std::span<const std::uint8_t> letti, std::string_view IndX, std::string_view IndY);
// "55 53" stream: at least one whole, checked frame.
bool RispostaBinarioCompleta(std::span<const std::uint8_t> letti);
// Text devices: every axis whose letters are given has both, in order, or
// one axis has come round again (the device sends its values in turn, so
// the missing ones are not coming).
bool RispostaRS485Completa(std::string_view testo, std::string_view SxX, std::string_view DxX, std::string_view SxY,
                           std::string_view DxY);
bool RispostaAnalogicoCompleta(std::string_view testo, std::string_view LtrX, std::string_view LtrY);

// Raw reading to degrees over the span of the limits: ok := min < raw < max;
// (raw - bubble) / |max - min| x 90, negated when reversed; 0 when not ok.
void InclinazioneToGradiLimite(std::int32_t Valore, std::int32_t Bolla, std::int32_t Min, std::int32_t Max, bool Inv,
                               double& Gradi, bool& Ok);
// A reading in degrees relative to its bubble: reading - bubble, negated
// when reversed, 0 when not ok; ok out = ok in.
void InclinazioneToGradiBolla(double Valore, double Bolla, bool OkIn, bool Inv, double& Gradi, bool& Ok);

class TGestioneInclinazione {
public:
    explicit TGestioneInclinazione(TPorteUsate& pool);

    // Puts every address 0..5 into answer-on-request mode.
    void IniziaInclinometroVG50(std::string_view Port);
    // Sets and saves the output frequency at each non-empty address.
    void FreqInclinometroVG50(std::string_view Port, std::string_view IndX, std::string_view FreqX,
                              std::string_view IndY, std::string_view FreqY);
    // Asks each non-empty address for its angles.
    void InviaInclinometroVG50(std::string_view Port, std::string_view IndX, std::string_view IndY);
    AngoliInclinometro RiceviInclinometroVG50(std::string_view Port, std::string_view IndX, std::string_view IndY,
                                              std::string_view AsseX, std::string_view AsseY);

    // Sends each one-character letter twice.
    void IniziaInclinometroRS485(std::string_view Port, std::string_view LtrX, std::string_view LtrY);
    AngoliInclinometro RiceviInclinometroRS485(std::string_view Port, std::string_view SxX, std::string_view DxX,
                                               std::string_view SxY, std::string_view DxY);

    AngoliInclinometro RiceviInclinometroBinario(std::string_view Port);

    // Raw X and Y.
    void RiceviInclinometroAnalogico(std::string_view Port, std::string_view LtrX, std::string_view LtrY,
                                     std::int32_t& ValX, std::int32_t& ValY);

    // The bytes kept for the port (BufferInclBinary of that port).
    std::vector<std::uint8_t> BufferInclBinary(std::string_view Port) const;

private:
    // One binary reply of the port (read until `completa` says it is whole,
    // seeing the bytes kept for the port first) decoded after those bytes.
    template <class Completa, class Decodifica>
    AngoliInclinometro conResto(std::string_view Port, Completa&& completa, Decodifica&& decodifica);
    void scrivi(std::string_view Port, const std::vector<std::uint8_t>& frame);

    TPorteUsate& pool_;
    mutable std::mutex m_;
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> resti_; // by port name
};

} // namespace velkor
