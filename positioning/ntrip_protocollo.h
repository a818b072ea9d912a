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
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// Limits on what the caster can make the terminal hold.
inline constexpr std::size_t kNtripMaxLettura = 64 * 1024;     // one read
inline constexpr std::size_t kNtripMaxTabella = 1024 * 1024;   // a source table
inline constexpr std::size_t kNtripMaxIntestazione = 16 * 1024; // an answer's header
inline constexpr std::size_t kNtripMaxGGA = 512;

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
    std::string Stato;          // the status line, printable characters only, at most 80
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

} // namespace velkor
