// The credentials store: passwords the terminal must send again (caster and
// FTP accounts) kept in one file readable only by the terminal's user (mode
// 0600), never in the settings files.
//
// Each secret has a scope (the file or section it belongs to, such as
// "MountPoint" or "MOUNTPOINT.INF") and a name within it (a profile name).
// The file is read afresh at every call and rewritten atomically, always
// with mode 0600; every read-change-write runs under one lock per process,
// so two objects on the same file lose nothing. The store never logs a
// secret.
//
// File layout (UTF-8): a first line "VELKOR-CREDENTIALS 1", then one line
// per secret, "scope;name;secret", each field percent-encoded (%, ;, line
// breaks and other control characters as %XX) so any text reads back as
// written.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velkor {

// The store's file in the program folder.
inline constexpr std::string_view kNomeFileCredenziali = "VELKOR.CRED";

class ArchivioCredenziali {
public:
    explicit ArchivioCredenziali(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    // The secret, or nullopt when none is stored (or the file cannot be read).
    std::optional<std::string> Leggi(std::string_view ambito, std::string_view nome) const;
    // Every secret of a scope, by name.
    std::map<std::string, std::string> LeggiAmbito(std::string_view ambito) const;

    // Stores (or replaces) one secret. False, with the reason, when the file
    // cannot be written; the old file then stays as it was.
    bool Scrivi(std::string_view ambito, std::string_view nome, std::string_view segreto,
                std::string* errore = nullptr);
    // Removes one secret (true when nothing is left of it).
    bool Elimina(std::string_view ambito, std::string_view nome, std::string* errore = nullptr);
    // Replaces the whole scope with `segreti` in one write (names not in the
    // map are removed).
    bool SostituisciAmbito(std::string_view ambito, const std::map<std::string, std::string>& segreti,
                           std::string* errore = nullptr);

private:
    std::filesystem::path file_;
};

} // namespace velkor
