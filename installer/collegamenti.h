// Shortcuts of the installed editions: freedesktop .desktop launchers on the
// desktop, in the applications menu, the start menu or the autostart folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::inst {

struct CartelleCollegamenti {
    std::filesystem::path Desktop;    // the user's desktop folder
    std::filesystem::path Programs;   // the applications menu
    std::filesystem::path StartMenu;  // also the applications menu
    std::filesystem::path StartUp;    // programs started at login
    // Run on a desktop launcher once written (marks it trusted for the file
    // manager); may be empty.
    std::function<void(const std::filesystem::path&)> segnaAffidabile;
};

// The user's folders: the desktop from $XDG_CONFIG_HOME/user-dirs.dirs
// (else $HOME/Desktop), the menu $XDG_DATA_HOME/applications, autostart
// $XDG_CONFIG_HOME/autostart; the desktop launcher is marked trusted with
// gio when /usr/bin/gio exists.
CartelleCollegamenti CartelleCollegamentiUtente();

// True unless an argument equals "/NoCreateShortcut" exactly.
bool CreaCollegamentiAmmessi(const std::vector<std::string>& argomenti);

// The launcher's text: Name `nome`, Exec the quoted absolute `programma`,
// Path its folder, Icon the absolute `icona`.
std::string TestoDesktop(std::string_view nome, const std::filesystem::path& programma,
                         const std::filesystem::path& icona);

// CreaCollegamento: `nome` may name folders before the launcher's own name
// ("AB Curvo\AB Curvo"), each made one safe path component and created when
// missing; `luogo` is "Desktop", "Programs", "StartMenu" or "StartUp". An
// existing launcher is replaced. Answers the file written, or empty with the
// reason in *errore.
std::filesystem::path CreaCollegamento(const CartelleCollegamenti& cartelle, const std::filesystem::path& programma,
                                       std::string_view nome, std::string_view luogo,
                                       const std::filesystem::path& icona, std::string* errore);

} // namespace velkor::inst
