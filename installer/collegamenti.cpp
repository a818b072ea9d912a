/*
 * Finds the user's shortcut folders and writes launcher files into them.
 * CartelleCollegamentiUtente resolves the folders from the environment and the desktop settings;
 * CreaCollegamento picks one by its kind, turns the name into folders and a file name, and writes
 * the text made by TestoDesktop. Values pass through one layer of escaping, the program path in
 * Exec through two. Failures come back as an empty path with the reason in the optional error
 * string.
 */
#include "installer/collegamenti.h"

#include <chrono>
#include <cstdlib>

#include "core/stringhe.h"
#include "core/text_list.h"
#include "installer/percorsi.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace velkor::inst {

namespace {

// An empty or relative value counts as unset, so the result does not depend on the current
// directory.
fs::path variabile(const char* nome, const fs::path& predefinita)
{
    const char* v = std::getenv(nome);
    if (v && *v && fs::path(v).is_absolute())
        return v;
    return predefinita;
}

fs::path cartellaHome()
{
    const char* h = std::getenv("HOME");
    return (h && *h) ? fs::path(h) : fs::path("/");
}

// XDG_DESKTOP_DIR="$HOME/Desktop" of user-dirs.dirs.
fs::path cartellaDesktop(const fs::path& config, const fs::path& home)
{
    if (const auto righe = readTextList(config / "user-dirs.dirs")) {
        for (const std::string& riga : *righe) {
            const std::string t = TRIMALL(riga);
            // rfind with position 0 looks only at the start of the line, so a commented-out entry
            // does not match.
            if (t.rfind("XDG_DESKTOP_DIR=", 0) != 0)
                continue;
            // 16 is the length of "XDG_DESKTOP_DIR=", the equals sign included.
            std::string v = t.substr(16);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            // "$HOME/Desktop" leaves "/Desktop"; relative_path drops the leading slash, since
            // joining an absolute path would discard home.
            if (v.rfind("$HOME", 0) == 0)
                return home / fs::path(v.substr(5)).relative_path();
            // Any other relative value is passed over and the search goes on, ending at the
            // default when no later line fits.
            if (fs::path(v).is_absolute())
                return v;
        }
    }
    return home / "Desktop";
}

// A string value of a desktop entry: "\" and line breaks escaped.
std::string valoreDesktop(std::string_view s)
{
    std::string r;
    for (const char c : s) {
        if (c == '\\')
            r += "\\\\";
        else if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            r += "\\r";
        else if (c == '\t')
            r += "\\t";
        else
            r += c;
    }
    return r;
}

// One argument of Exec: in double quotes, with '"', '`', '$' and '\' escaped
// by a backslash, "%" doubled; then the string escape of the whole value.
std::string argomentoExec(std::string_view s)
{
    // The order matters: quoting first, string escape last, as a reader undoes them the other way
    // round. So a$b becomes "a\\$b" with its quotes, one backslash in the path ends up as four,
    // and 100% becomes 100%%.
    std::string q = "\"";
    for (const char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += '\\';
        if (c == '%')
            q += '%';
        q += c;
    }
    q += '"';
    return valoreDesktop(q);
}

} // namespace

CartelleCollegamenti CartelleCollegamentiUtente()
{
    const fs::path home = cartellaHome();
    const fs::path dati = variabile("XDG_DATA_HOME", home / ".local/share");
    const fs::path config = variabile("XDG_CONFIG_HOME", home / ".config");
    CartelleCollegamenti c;
    c.Desktop = cartellaDesktop(config, home);
    c.Programs = dati / "applications";
    c.StartMenu = dati / "applications";
    c.StartUp = config / "autostart";
    // Without gio the function stays empty, and CreaCollegamento tests for that before calling it.
    if (fs::exists("/usr/bin/gio")) {
        c.segnaAffidabile = [](const fs::path& file) {
            platform::runProcess("/usr/bin/gio", {"set", file.string(), "metadata::trusted", "true"},
                                 std::chrono::seconds(10), {{}, false});
        };
    }
    return c;
}

bool CreaCollegamentiAmmessi(const std::vector<std::string>& argomenti)
{
    for (const std::string& a : argomenti)
        if (a == "/NoCreateShortcut")
            return false;
    return true;
}

std::string TestoDesktop(std::string_view nome, const fs::path& programma, const fs::path& icona)
{
    std::string t = "[Desktop Entry]\n";
    t += "Type=Application\n";
    t += "Version=1.0\n";
    t += "Name=" + valoreDesktop(nome) + "\n";
    // argomentoExec already applies the string escape; wrapping it in valoreDesktop like the other
    // values would double the backslashes again.
    t += "Exec=" + argomentoExec(programma.string()) + "\n";
    t += "Path=" + valoreDesktop(programma.parent_path().string()) + "\n";
    t += "Icon=" + valoreDesktop(icona.string()) + "\n";
    t += "Terminal=false\n";
    t += "Categories=Utility;\n";
    return t;
}

fs::path CreaCollegamento(const CartelleCollegamenti& cartelle, const fs::path& programma, std::string_view nome,
                          std::string_view luogo, const fs::path& icona, std::string* errore)
{
    fs::path base;
    // An unknown kind leaves base empty and so fails in the same way as a known kind whose folder
    // is not set.
    if (luogo == "Desktop")
        base = cartelle.Desktop;
    else if (luogo == "Programs")
        base = cartelle.Programs;
    else if (luogo == "StartMenu")
        base = cartelle.StartMenu;
    else if (luogo == "StartUp")
        base = cartelle.StartUp;
    if (base.empty()) {
        if (errore)
            *errore = "no folder for shortcuts of kind " + std::string(luogo);
        return {};
    }
    // "Folder\Name": every part but the last is a folder.
    std::vector<std::string> parti;
    std::size_t da = 0;
    // Splits at each backslash: "A\B\C" gives folders A and B and the launcher C. The last piece
    // is added before the loop ends, so even an empty name yields one part and parti.back() is
    // valid.
    for (;;) {
        const std::size_t a = nome.find('\\', da);
        parti.push_back(ComponenteSicuro(nome.substr(da, a == std::string_view::npos ? std::string_view::npos : a - da)));
        if (a == std::string_view::npos)
            break;
        da = a + 1;
    }
    fs::path cartella = base;
    for (std::size_t i = 0; i + 1 < parti.size(); ++i)
        cartella /= parti[i];
    std::error_code ec;
    fs::create_directories(cartella, ec);
    if (ec) {
        if (errore)
            *errore = "cannot create " + cartella.string() + ": " + ec.message();
        return {};
    }
    // The suffix is appended as text; replace_extension would cut a name such as "AB 1.5" at its
    // dot.
    const fs::path file = cartella / (parti.back() + ".desktop");
    std::string motivo;
    // The mode is 0755: desktop file managers commonly want the execute bit before they start a
    // launcher.
    if (!platform::writeFileAtomic(file, TestoDesktop(parti.back(), programma, icona),
                                   fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec,
                                   &motivo)) {
        if (errore)
            *errore = "cannot write " + file.string() + ": " + motivo;
        return {};
    }
    // Comes after the write because the mark is set on the existing file. Its outcome is not
    // looked at, so the shortcut counts as made either way.
    if (luogo == "Desktop" && cartelle.segnaAffidabile)
        cartelle.segnaAffidabile(file);
    return file;
}

} // namespace velkor::inst
