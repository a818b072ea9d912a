// The lines of a job file or a KML companion, read block by block: the file
// is never held whole in memory, and never decoded into a second copy.
//
// Lines end at CR LF, at a lone CR or at a lone LF, as everywhere in the
// job files. The encoding is told by the byte-order mark: UTF-16LE is
// decoded one block at a time; ANSI in a code page that writes "§" as A7
// is handed on as it is (the caller decodes the rare line that needs it);
// anything else is decoded whole, as it always was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace velkor::formato {

struct EsitoRighe {
    bool Aperto = false; // the file could be read to the end (or to the stop)
    platform::TextEncoding Codifica = platform::TextEncoding::Ansi;
};

// Calls riga(line, ansi) for every line of `file` in order; `ansi` says the
// line holds the file's own ANSI bytes (ASCII, A7 for "§" and other bytes
// of the code page), otherwise it is UTF-8. riga returns false to stop
// reading there.
// The file is read `blocco` bytes at a time (tests take small blocks).
using RigaFile = std::function<bool(std::string_view riga, bool ansi)>;
inline constexpr std::size_t kBloccoLettura = std::size_t{1} << 20;
EsitoRighe LeggiRigheFile(const std::filesystem::path& file, std::string_view codePage, const RigaFile& riga,
                          std::size_t blocco = kBloccoLettura);

// The lines of a UTF-8 text, by the same rules.
void RigheTesto(std::string_view testo, const std::function<bool(std::string_view)>& riga);

// An ANSI line of such a file as UTF-8 (into `out`, which is returned).
std::string_view DecodificaRigaAnsi(std::string_view riga, std::string_view codePage, std::string& out);

} // namespace velkor::formato
