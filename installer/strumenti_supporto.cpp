/*
 * Sets up the support tools in four steps and returns one PassoSupporto for each, in order: apt,
 * groups, venv, settings. A step that is skipped or fails doesn't stop the following ones, except
 * that settings depends on the venv outcome. The first two go through the Elevazione handed in and
 * have their result translated by esitoElevato; passoVenv runs its programs directly, as the
 * current user. InterpreteVenv is the one place that derives the interpreter path, so the file pip
 * runs with and the one written to the settings agree.
 */
#include "installer/strumenti_supporto.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "installer/installazione.h"
#include "installer/percorsi.h"
#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace velkor::inst {

platform::ProcessResult ElevazionePkexec::esegui(const fs::path& programma, const std::vector<std::string>& argomenti,
                                                 std::chrono::milliseconds limite)
{
    // The program becomes pkexec's first argument and its own arguments follow. The limit spans
    // the whole pkexec run, including the wait for the operator's answer.
    std::vector<std::string> args{programma.string()};
    args.insert(args.end(), argomenti.begin(), argomenti.end());
    return platform::runProcess(pkexec_, args, limite);
}

ProgrammiSupporto ProgrammiSupportoSistema()
{
    ProgrammiSupporto p;
    const char* h = std::getenv("HOME");
    // An unset and an empty HOME are treated alike. With HOME=/home/u and no XDG_DATA_HOME the
    // environment is /home/u/.local/share/velkor/ble-venv; a relative XDG_DATA_HOME is ignored.
    const fs::path home = (h && *h) ? fs::path(h) : fs::path("/");
    const char* d = std::getenv("XDG_DATA_HOME");
    const fs::path dati = (d && *d && fs::path(d).is_absolute()) ? fs::path(d) : home / ".local/share";
    p.Venv = dati / "velkor" / "ble-venv";
    // Without a passwd entry Utente stays empty, and the groups step is then skipped.
    if (const passwd* pw = ::getpwuid(::getuid()))
        p.Utente = pw->pw_name;
    return p;
}

fs::path InterpreteVenv(const fs::path& venv)
{
    // Python recognises a virtual environment from the path it is started by, so this link must
    // not be resolved to the system interpreter it may point to.
    return venv / "bin" / "python3";
}

namespace {

using Esito = PassoSupporto::Esito;

bool eseguibile(const fs::path& p)
{
    // An empty or relative path counts as missing, so nothing is looked up from the current
    // folder.
    return p.is_absolute() && ::access(p.c_str(), X_OK) == 0;
}

PassoSupporto esitoElevato(std::string nome, const platform::ProcessResult& r)
{
    // Starts as done and is downgraded by the first case that matches. The exit code is looked at
    // last, because it says nothing about a run that never started or was cut off.
    PassoSupporto p{std::move(nome), Esito::Fatto, {}};
    if (!r.started) {
        p.Stato = Esito::Rifiutato;
        p.Dettaglio = r.error;
    } else if (r.timedOut) {
        p.Stato = Esito::Fallito;
        p.Dettaglio = "timed out";
    } else if (r.exitCode == 126 || r.exitCode == 127) {
        p.Stato = Esito::Rifiutato;
        p.Dettaglio = "elevation refused";
    } else if (r.exitCode != 0) {
        p.Stato = Esito::Fallito;
        p.Dettaglio = "exit status " + std::to_string(r.exitCode) + (r.termSignal ? " (signal)" : "");
    }
    return p;
}

PassoSupporto passoVenv(const fs::path& dirSetup, const ProgrammiSupporto& prog)
{
    PassoSupporto passo{"venv", Esito::Saltato, {}};
    const auto cartella = platform::resolvePathIgnoringCase(dirSetup, "Utility/BLE");
    std::vector<fs::path> ruote;
    std::error_code ec;
    if (cartella)
        for (fs::directory_iterator it(*cartella, ec), fine; !ec && it != fine; it.increment(ec))
            if (it->path().extension() == ".whl" && it->is_regular_file())
                ruote.push_back(it->path());
    // Directory order is unspecified; sorting makes the choice of the main wheel repeatable when
    // several names begin with ble_serial-.
    std::sort(ruote.begin(), ruote.end());
    const auto principale = std::find_if(ruote.begin(), ruote.end(), [](const fs::path& r) {
        return r.filename().string().rfind("ble_serial-", 0) == 0;
    });
    if (principale == ruote.end()) {
        passo.Dettaglio = "no ble_serial wheel in Utility/BLE";
        return passo;
    }
    if (!eseguibile(prog.Python)) {
        passo.Dettaglio = prog.Python.string() + " is missing";
        return passo;
    }

    // The wheels are copied into a private folder and checked there, so the
    // bytes checked are the bytes installed.
    Manifesto manifesto;
    if (!manifesto.carica(dirSetup)) {
        passo.Stato = Esito::Fallito;
        passo.Dettaglio = "the checksum manifest SHA256SUMS is missing";
        return passo;
    }
    // mkdtemp replaces the X's in place, hence the writable array, and creates the folder with
    // access for its owner alone.
    char modello[] = "/tmp/velkor-wheels-XXXXXX";
    if (!::mkdtemp(modello)) {
        passo.Stato = Esito::Fallito;
        passo.Dettaglio = "cannot make a temporary folder";
        return passo;
    }
    const fs::path privata = modello;
    // Removes the private folder on each return below, whatever the outcome.
    struct Pulizia {
        fs::path p;
        ~Pulizia()
        {
            std::error_code e;
            fs::remove_all(p, e);
        }
    } pulizia{privata};
    fs::path copiaPrincipale;
    for (const fs::path& r : ruote) {
        const fs::path copia = privata / r.filename();
        fs::copy_file(r, copia, ec);
        std::string errore;
        // The manifest is asked for the path inside the setup folder, such as
        // Utility/BLE/name.whl, while the bytes hashed are those of the copy.
        const std::string relativo = fs::relative(r, dirSetup, ec).generic_string();
        if (ec || !manifesto.verifica(relativo, copia, &errore)) {
            passo.Stato = Esito::Fallito;
            passo.Dettaglio = "refused: " + (errore.empty() ? r.filename().string() : errore);
            return passo;
        }
        if (r == *principale)
            copiaPrincipale = copia;
    }

    platform::ProcessResult r =
        platform::runProcess(prog.Python, {"-m", "venv", prog.Venv.string()}, prog.LimiteBreve);
    if (r.started && !r.timedOut && r.exitCode == 0) {
        const fs::path interprete = InterpreteVenv(prog.Venv);
        // With --no-index pip resolves dependencies from the private folder alone, so a wheel
        // absent there makes the step fail. r is reused: the check below covers whichever of the
        // two runs came last. Each has its own LimiteBreve, so with the default of 5 minutes the
        // pair may take 10.
        r = platform::runProcess(interprete,
                                 {"-m", "pip", "install", "--no-index", "--find-links", privata.string(),
                                  copiaPrincipale.string()},
                                 prog.LimiteBreve);
    }
    if (!r.started || r.timedOut || r.exitCode != 0) {
        passo.Stato = Esito::Fallito;
        passo.Dettaglio = !r.started ? r.error : r.timedOut ? "timed out" : "exit status " + std::to_string(r.exitCode);
        return passo;
    }
    passo.Stato = Esito::Fatto;
    return passo;
}

} // namespace

std::vector<PassoSupporto> InstallaStrumentiSupporto(const fs::path& dirSetup, const ProgrammiSupporto& prog,
                                                     Elevazione& elevazione, const std::vector<fs::path>& copie,
                                                     const fs::path& proc)
{
    std::vector<PassoSupporto> passi;
    // Comes before the venv step, which needs the python3-venv package installed here.
    if (eseguibile(prog.AptGet))
        passi.push_back(esitoElevato(
            "apt", elevazione.esegui(prog.AptGet, {"install", "-y", "python3", "python3-venv"}, prog.LimiteApt)));
    else
        passi.push_back({"apt", Esito::Saltato, prog.AptGet.string() + " is missing"});

    // The -a matters: usermod -G without it would replace the user's supplementary groups instead
    // of adding to them.
    if (eseguibile(prog.Usermod) && !prog.Utente.empty())
        passi.push_back(esitoElevato(
            "groups", elevazione.esegui(prog.Usermod, {"-aG", "dialout,video", prog.Utente}, prog.LimiteBreve)));
    else
        passi.push_back({"groups", Esito::Saltato, "usermod or the user name is missing"});

    passi.push_back(passoVenv(dirSetup, prog));

    PassoSupporto impostazioni{"settings", Esito::Saltato, {}};
    const fs::path interprete = InterpreteVenv(prog.Venv);
    std::error_code ec;
    // passi.back() is still the venv step here, so nothing may be pushed in between.
    if (passi.back().Stato == Esito::Fatto && fs::exists(interprete, ec)) {
        impostazioni.Stato = Esito::Fatto;
        for (const fs::path& c : copie) {
            ScritturaIni v;
            v.InterpreteBle = interprete.string();
            std::string errore;
            // A copy that can't be written marks the step as failed but the others are still
            // tried; Dettaglio collects one line per error.
            if (!ScriviVelkorIni(c, v, proc, &errore)) {
                impostazioni.Stato = Esito::Fallito;
                impostazioni.Dettaglio += errore + "\n";
            }
        }
    }
    passi.push_back(std::move(impostazioni));
    return passi;
}

} // namespace velkor::inst
