// The NTRIP version 1 protocol as the terminal speaks it: the request texts,
// the GGA upload, the reading of the caster's answer and of its source
// table. Plain functions, no sockets (positioning/ntrip_client.h owns the
// connection).
//
// Basic authorisation over plain TCP is how NTRIP version 1 works: the user
// name and password travel Base64-encoded, readable by anyone on the path.
// So the request text is never written to a log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// Limits on what the caster can make the terminal hold. Every buffer of the
// client is bounded by one of these.
inline constexpr std::size_t kNtripMaxLettura = 64 * 1024;     // one read
inline constexpr std::size_t kNtripMaxTabella = 1024 * 1024;   // a source table
inline constexpr std::size_t kNtripMaxIntestazione = 16 * 1024; // an answer's header (status line included)
inline constexpr std::size_t kNtripMaxGGA = 512;
inline constexpr std::size_t kNtripMaxFrame = 3 + 1023 + 3;     // an RTCM 3 frame: header, message, CRC-24Q
inline constexpr std::size_t kNtripMaxStato = 80;               // the status line as shown and logged
inline constexpr std::size_t kNtripMaxNomeMountPoint = 256;     // a mount point name

// Standard Base64 alphabet, with padding.
std::string Base64(std::string_view dati);

// A mount-point name may go into a request line: not empty, and no CR, LF,
// blank or other control character (a name from the caster could otherwise
// add lines of its own to the request).
bool NomeMountPointValido(std::string_view nome);

// The source table request (no authorisation line).
std::string RichiestaTabella();
// The mount-point request with its Basic authorisation line. The caller
// checks the name with NomeMountPointValido first.
std::string RichiestaMountPoint(std::string_view base, std::string_view utente, std::string_view password);

// A GGA line (without line end) as it goes to the caster: the sentence, CR
// LF, and the empty line CR LF. Empty when the line is not fit to send
// (empty, too long, or holding a control character).
std::string CaricamentoGGA(std::string_view gga);

enum class TipoRisposta {
    Incompleta,      // the header has not arrived whole yet
    Flusso,          // "ICY 200 OK" or "HTTP/1.x 200" with a stream
    Tabella,         // "SOURCETABLE 200 OK", or an HTTP 200 with a source table
    NonAutorizzato,  // 401
    NonTrovato,      // 404
    Altro,           // anything else
};

struct RispostaNtrip {
    TipoRisposta Tipo = TipoRisposta::Incompleta;
    std::size_t InizioDati = 0; // where the stream's bytes begin (Flusso)
    std::string Stato;          // the status line, printable characters only, at most kNtripMaxStato

    bool operator==(const RispostaNtrip&) const = default;
};

// Reads the answer's header from the bytes received so far. `chiusa`: the
// caster closed the connection after these bytes (an incomplete header is
// then Altro).
RispostaNtrip AnalizzaRisposta(std::string_view ricevuto, bool chiusa);

// The source table has arrived whole.
bool TabellaCompleta(std::string_view ricevuto);

// The mount points of a source table: lines split at CR (LF dropped), the
// second ";" field of each line beginning with "STR". A last line without
// CR adds nothing; a name that cannot go into a request line is left out.
std::vector<std::string> ListaBasiDaTabella(std::string_view testo);

// CRC-24Q of RTCM 3 (polynomial 0x1864CFB, initial value 0).
std::uint32_t Crc24q(std::span<const std::uint8_t> dati);

// The corrections stream cut into whole RTCM 3 frames: 0xD3, six reserved
// bits and a 10-bit message length, the message, and a CRC-24Q over all of
// it. Only frames whose CRC holds are handed on; every other byte (noise, a
// frame with a byte changed, a frame cut short by a lost connection) is
// dropped and counted. A frame split across reads is held until it is
// whole, so the frames do not depend on how the bytes were cut; at most
// kNtripMaxFrame - 1 bytes wait between two calls.
class DivisoreRtcm3 {
public:
    using Consegna = std::function<void(std::span<const std::uint8_t>)>;

    // The bytes in the order received; each whole good frame to `frame`.
    void Aggiungi(std::span<const std::uint8_t> dati, const Consegna& frame);
    // Forgets a frame begun on a connection that has ended (its bytes count
    // as dropped): nothing of it is joined to the next connection's bytes.
    void Azzera();

    std::uint64_t Frame() const { return frame_; }
    std::uint64_t ByteScartati() const { return scartati_; }
    std::uint64_t CrcErrati() const { return crcErrati_; } // 0xD3 whose frame failed its CRC
    std::size_t InAttesa() const { return attesa_.size(); }

private:
    std::vector<std::uint8_t> attesa_;
    std::uint64_t frame_ = 0;
    std::uint64_t scartati_ = 0;
    std::uint64_t crcErrati_ = 0;
};

// The caster's answer read as it arrives, in pieces of any size: the status
// line and header (or, for a source table, the whole table), then, for a
// stream, the corrections through a DivisoreRtcm3. The answer is decided as
// soon as the bytes decide it, so the same bytes give the same answer and
// the same frames however they were cut.
class LettoreRispostaNtrip {
public:
    // `tabella`: the source table was asked for.
    explicit LettoreRispostaNtrip(bool tabella = false) : tabella_(tabella) {}

    // Bytes received. Before the answer is decided they go to the answer's
    // text (at most kNtripMaxTabella bytes are kept); after a stream answer,
    // to the frame splitter, whole frames to `frame`. For a source table
    // request the stream bytes are not read.
    void Aggiungi(std::string_view dati, const DivisoreRtcm3::Consegna& frame);
    // The caster closed the connection: an answer not yet decided is now.
    void Chiudi();

    bool Deciso() const { return deciso_; }
    bool Chiusa() const { return chiusa_; }
    // Incompleta while not decided.
    const RispostaNtrip& Risposta() const { return risposta_; }
    // What was read up to the decision: the header, or the source table.
    std::string_view Testo() const { return testo_; }
    const DivisoreRtcm3& Frame() const { return frame_; }
    DivisoreRtcm3& Frame() { return frame_; }

private:
    void decidi();
    void flusso(std::string_view dati, const DivisoreRtcm3::Consegna& frame);

    bool tabella_;
    bool deciso_ = false;
    bool chiusa_ = false;
    int rigaVuota_ = 0; // "ICY 200 OK": 1 a CR, 2 an LF of an empty line may still come
    bool fineTabella_ = false; // "ENDSOURCETABLE" was read
    std::size_t cercato_ = 0;  // bytes of testo_ already searched for it
    std::string testo_;
    RispostaNtrip risposta_;
    DivisoreRtcm3 frame_;
};

} // namespace velkor
