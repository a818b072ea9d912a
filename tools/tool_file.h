// The tool configuration file DRAVINE.INF in the tool folder, and its backup
// DRAVINE.OLD.
//
// One section per configuration, TOOL1 ... TOOLn in list order: the
// tool-level keys first (names, device slots, receivers and antennas, width
// and sections), then the keys of the 23 device settings records, always all
// of them. Written as UTF-16LE with a BOM and CR LF; read in any encoding the
// INI store knows (an ANSI file still loads and becomes UTF-16 at the next
// save). On reading, every section whose name starts with "TOOL" (exactly
// those capitals) is one configuration, in file order; other sections are
// ignored and gone after the next save.
//
// Safety, beyond the old behaviour:
//  - the file is replaced atomically (temporary file, fsync, rename), never
//    deleted first, so a power cut during a save leaves the old or the new
//    file;
//  - before a save replaces a DRAVINE.INF that holds configurations, that
//    file is copied to DRAVINE.OLD, so the backup is the previous save and
//    not the state of the last start;
//  - a backup is only ever copied over DRAVINE.INF when it holds a
//    configuration itself;
//  - the file may come from a server: at most kMaxAttrezzi configurations
//    are read, and a file larger than kMaxDimensioneFileAttrezzi is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/attrezzo.h"
#include "core/ini_file.h"

namespace velkor {

inline constexpr std::string_view kFileAttrezzi = "DRAVINE.INF";
inline constexpr std::string_view kFileAttrezziBackup = "DRAVINE.OLD";
inline constexpr std::size_t kMaxAttrezzi = 200;
inline constexpr std::uintmax_t kMaxDimensioneFileAttrezzi = 64u * 1024u * 1024u;

// Reads one configuration section: constructor values, then every tool-level
// key with the file's own default (WidthMax 6, WidthStr "-3;3", SectMax 1,
// Sections 1, SectSpeedSetting 1.5 ...), then the device records. Device slots
// written in another interface language get their language-neutral names.
std::unique_ptr<TDatiAttrezzo> ImportaTool(const IniFile& FInf, std::string_view Sez);

// Writes one configuration into a section, every key in the file's order.
void EsportaTool(IniFile& FInf, std::string_view Sez, const TDatiAttrezzo& DAtt);

// The configurations of a document, in section order (at most kMaxAttrezzi).
std::vector<std::unique_ptr<TDatiAttrezzo>> CaricaTools(const IniFile& FInf);

// The whole file for a list of configurations (UTF-16LE with a BOM).
IniFile DocumentoTools(std::span<const std::shared_ptr<const TDatiAttrezzo>> tools);

// Where a load came from.
enum class OrigineAttrezzi {
    File,         // DRAVINE.INF
    Backup,       // DRAVINE.OLD, copied back over DRAVINE.INF
    Predefinito,  // neither held a configuration: one default configuration
};

struct EsitoCaricamentoAttrezzi {
    OrigineAttrezzi origine = OrigineAttrezzi::Predefinito;
    int numero = 0;  // configurations now in the list
};

// Start-up: fills the tool list from DirDrv. When DRAVINE.INF gives no
// configuration (missing, empty, unreadable, no TOOL section) DRAVINE.OLD is
// used and copied back over it; after a load from DRAVINE.INF the backup is
// refreshed from it. With neither, one configuration with constructor values
// (nothing is written until the next save). The current index is kept when
// it is inside the new list, else 0.
EsitoCaricamentoAttrezzi ToolFileLoadList(const std::filesystem::path& DirDrv, TAttrezzo& Attrezzo);

// Rewrites DRAVINE.INF from the tool list (at exit and after edits): the
// current file is copied to DRAVINE.OLD first when it holds a configuration,
// then replaced atomically. Creates DirDrv when missing. False, with the
// reason in *error, when the new file could not be written; the old one is
// then untouched.
bool ToolFileSaveList(const std::filesystem::path& DirDrv, const TAttrezzo& Attrezzo,
                      std::string* error = nullptr);

} // namespace velkor
