// The support tools of the Bluetooth LE bridge on this system:
//  1. Python and its venv module from the distribution (apt, elevated);
//  2. the operator into the groups of the serial ports and the cameras
//     (usermod, elevated; it takes effect at the next login);
//  3. the helper into a virtual environment of the user's own, from the
//     wheels shipped in the setup folder (Utility/BLE/*.whl), each checked
//     against the setup folder's SHA256SUMS first; nothing is downloaded;
//  4. the environment's interpreter written as [BluetoothBLE] Interprete of
//     the installed copies, the key the bridge starts the helper with.
// Only steps 1 and 2 are elevated; every wait has a time-out. A step whose
// program or file is missing, or whose elevation is refused, is skipped and
// the next one runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"

namespace velkor::inst {

// Runs a program with raised rights (the operator is asked).
class Elevazione {
public:
    virtual ~Elevazione() = default;
    virtual platform::ProcessResult esegui(const std::filesystem::path& programma, const std::vector<std::string>& argomenti,
                                           std::chrono::milliseconds limite) = 0;
};

// Through polkit: pkexec <program> <arguments>. pkexec answers 126 when the
// operator dismisses the request and 127 when it is refused.
class ElevazionePkexec final : public Elevazione {
public:
    explicit ElevazionePkexec(std::filesystem::path pkexec = "/usr/bin/pkexec") : pkexec_(std::move(pkexec)) {}
    platform::ProcessResult esegui(const std::filesystem::path& programma, const std::vector<std::string>& argomenti,
                                   std::chrono::milliseconds limite) override;

private:
    std::filesystem::path pkexec_;
};

struct ProgrammiSupporto {
    std::filesystem::path AptGet = "/usr/bin/apt-get";
    std::filesystem::path Usermod = "/usr/sbin/usermod";
    std::filesystem::path Python = "/usr/bin/python3";
    std::filesystem::path Venv;  // the user's environment
    std::string Utente;          // the operator's login name
    std::chrono::milliseconds LimiteApt{std::chrono::minutes(30)};
    std::chrono::milliseconds LimiteBreve{std::chrono::minutes(5)};
};

// The system's programs, the environment $XDG_DATA_HOME/velkor/ble-venv and
// the login name of the real user.
ProgrammiSupporto ProgrammiSupportoSistema();

// The interpreter of an environment, as the bridge must start it.
std::filesystem::path InterpreteVenv(const std::filesystem::path& venv);

struct PassoSupporto {
    enum class Esito { Fatto, Saltato, Rifiutato, Fallito };
    std::string Nome;  // "apt", "groups", "venv", "settings"
    Esito Stato = Esito::Saltato;
    std::string Dettaglio;
};

// The four steps in order. `copieInstallate`: the program folders whose
// VELKOR.INI gets the interpreter.
std::vector<PassoSupporto> InstallaStrumentiSupporto(const std::filesystem::path& dirSetup, const ProgrammiSupporto& programmi,
                                                     Elevazione& elevazione,
                                                     const std::vector<std::filesystem::path>& copieInstallate,
                                                     const std::filesystem::path& proc = "/proc");

} // namespace velkor::inst
