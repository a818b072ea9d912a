// The software update client: a newer build of the terminal's own edition
// is found in the update folder of the data server, downloaded, proved
// authentic, unpacked and handed to the updater program.
//
// Server files for edition L (all in the update folder):
//   LastVelkorL_<version>_<build>.zip      the new program, which holds the
//                                          one entry LastVelkorL_<version>_<build>
//   AggiornaVelkorL.zip                    the updater, entry AggiornaVelkorL
//   any other file or sub-folder           copied into the program folder
//   <name>.sig beside each of them         the detached Ed25519 signature of
//                                          the file's bytes
//
// Nothing downloaded is used before its signature has been checked against
// the public key of the settings ([Aggiornamento] ChiavePubblica, 64 hex
// digits; without a key no update is ever installed). Downloads go to a
// staging folder and are moved into the program folder only once every
// package is proved; the new program's entry name carries its edition,
// version and build inside the signed package, so an old signed build
// cannot be replayed under a newer name, and a build that is not newer than
// the running one is refused. Archives are unpacked in-process (libarchive,
// ZIP, RAR, 7z): an archive holding an absolute name, "..", a link or
// anything but plain files is refused whole. Server names become local
// names only as single plain components; settings and data files (".INI",
// ".INF", ".VKW", ".KML", ".DAT") are never replaced.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp_client.h"

namespace velkor {

class IniFile;
class TConnServer;

inline constexpr std::string_view kNomeFileAggiorn = "AggiornaVelkor";
inline constexpr std::string_view kNomeFileUltimoCaricato = "LastVelkor";

using ChiaveAggiornamento = std::array<unsigned char, 32>;

struct ImpostazioniAggiornamento {
    std::string NomeDirServerAggiorn = "/Aggiornamenti/"; // [Aggiornamento] Cartella
    std::optional<ChiaveAggiornamento> Chiave;          // [Aggiornamento] ChiavePubblica
};

// [Aggiornamento] Cartella and ChiavePubblica; a key that is not 64 hex
// digits is no key.
ImpostazioniAggiornamento LeggiImpostazioniAggiornamento(const IniFile& ini);

// Deletes DirClient/FileAgg+Lettera (the updater an earlier update left):
// up to 3 tries, `pausa` between them. False at once for an empty FileAgg;
// true when the file is gone.
bool EliminaFileAggiornamento(const std::filesystem::path& dirClient, std::string_view fileAgg,
                              std::string_view lettera, const std::function<void()>& pausa = {});

// L_<version>_<build> with L an edition letter and both numbers of 1 to 6
// digits: the only form a found build may have.
bool FileTrovatoValido(std::string_view trovato);

// From a listing: the name part (L_<version>_<build>) of the only name
// whose text before its first "_" is FileDaTrovare+Lettera (signatures
// ".sig" left aside); "" when there
// is none, more than one, or its name part has not the valid form.
std::string NomeFileAggiornamentoDaLista(const std::vector<std::string>& nomi, std::string_view fileDaTrovare,
                                         std::string_view lettera);
// The same from the server folder; nullopt when the folder cannot be
// listed (a failure, never "no newer build").
std::optional<std::string> NomeFileAggiornamento(const platform::FtpAccount& account, const std::string& dirServer,
                                  std::string_view fileDaTrovare, std::string_view lettera);

// True for a newer build: the same version (dots removed) and a higher
// build; with AncheVersione also a higher version with a build above 0.
bool ControlloFileAggiornamento(std::string_view trovato, std::string_view versioneAttuale,
                                std::string_view buildAttuale, bool ancheVersione);

// The detached Ed25519 signature (64 bytes) of the file's bytes.
bool VerificaFirma(const std::filesystem::path& file, const std::filesystem::path& firma,
                   const ChiaveAggiornamento& chiave);

enum class EsitoEstrazione { Estratto, Illeggibile, VoceNonSicura, VoceMancante };
// Writes the archive's entry `voce` (a plain name) to `destinazione`
// (atomically, executable). Every entry is checked first: any unsafe one
// refuses the whole archive and nothing is written.
EsitoEstrazione EstraiVoce(const std::filesystem::path& archivio, std::string_view voce,
                           const std::filesystem::path& destinazione);

struct ContestoAggiornamento {
    platform::FtpAccount Account;
    std::string DirServer;               // the update folder, ends with "/"
    std::filesystem::path DirClient;     // the program folder
    std::string FileTrovato;             // L_<version>_<build>
    std::string Lettera;
    std::string VKVersion, VKBuild;      // the running build
    std::string NomeIni = "VELKOR.INI";
    std::optional<ChiaveAggiornamento> Chiave;
};

// The download: both packages and their signatures into DirClient/TMP/
// Aggiornamento, proved, the two programs unpacked from them, the other
// files of the folder (each with its own signature) downloaded and proved,
// then everything moved into the program folder and [General] AGG written
// with the new program's path. False, with the reason in `motivo`, when
// anything fails: then nothing of the program folder has changed and a
// package that failed its proof is deleted.
bool DownloadFileAggiornamento(const ContestoAggiornamento& c, std::string& motivo, std::stop_token stop = {});

// Starts DirClient/AggiornaVelkor+Lettera, which outlives the terminal
// (an argument vector, no shell). False when it cannot be started.
bool AvviaAggiornatore(const std::filesystem::path& dirClient, std::string_view lettera);

} // namespace velkor
