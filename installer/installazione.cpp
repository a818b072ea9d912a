/*
 * Installs the chosen editions in two passes. Prepara makes the folders, reads List.lst and turns
 * its entries into a plan of checked source and destination pairs, plus a question for each file
 * whose replacement the operator must decide. The caller sets the answers through Domande, then
 * Completa works through the plan, makes the shortcuts and writes VELKOR.INI last. Both passes
 * share p_, piano_, domande_ and errori_; a failure on one entry is added to errori_ and the work
 * goes on with the next.
 */
#include "installer/installazione.h"

#include <unistd.h>

#include "core/avvio.h"
#include "core/ini_file.h"
#include "core/settaggi.h"
#include "core/stringhe.h"
#include "installer/destinazione.h"
#include "installer/percorsi.h"
#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace velkor::inst {

namespace {

// The folder without trailing separators ("/" stays "/").
fs::path senzaBarraFinale(const fs::path& p)
{
    std::string s = platform::toNativeSeparators(p.string());
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Looks at the entry itself and does not follow a link, so a symbolic link whose target is gone
// still counts as present.
bool esiste(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool ProgrammaEdizione(const fs::path& file)
{
    const std::string nome = file.filename().string();
    for (const ListaOggetti& e : CreaListaEdizioni())
        if (nome == NomeProgrammaEdizione(e.Lettera))
            return true;
    return false;
}

bool finisceOld(const fs::path& file)
{
    const std::string n = Upper(file.filename().string());
    // The length test comes first: for a shorter name n.size() - 4 would wrap around and compare
    // would throw.
    return n.size() >= 4 && n.compare(n.size() - 4, 4, ".OLD") == 0;
}

} // namespace

fs::path NomeCopiaRiserva(const fs::path& file)
{
    fs::path r = file;
    r += ".OLD";
    return r;
}

bool EdizioneInEsecuzione(const fs::path& proc)
{
    // FindProcess answers "more than one" (it counts its caller); the last
    // match it reports tells whether there is any.
    int id = -1;
    FindProcess(kNomeProcessoEdizioni, id, proc);
    return id > 0;
}

bool ScriviVelkorIni(const fs::path& dirProg, const ScritturaIni& valori, const fs::path& proc, std::string* errore)
{
    if (EdizioneInEsecuzione(proc)) {
        if (errore)
            *errore = "VELKOR.INI was not written: the terminal is running";
        return false;
    }
    const fs::path file = platform::findFileIgnoringCase(dirProg, "VELKOR.INI").value_or(dirProg / "VELKOR.INI");
    const auto codifica = (valori.Lingua >= 0 && LinguaSoloUnicode(valori.Lingua)) ? platform::TextEncoding::Utf16LE
                                                                                   : platform::TextEncoding::Ansi;
    std::string motivo;
    const bool ok = IniFile::update(
        file,
        [&](IniFile& ini) {
            if (valori.Lingua >= 0)
                ini.writeInt("General", "Language", valori.Lingua);
            if (!valori.DirDati.empty())
                ini.writeString("Dir", "DirData", valori.DirDati);
            if (!valori.InterpreteBle.empty())
                ini.writeString("BluetoothBLE", "Interprete", valori.InterpreteBle);
        },
        &motivo, codifica);
    if (!ok && errore)
        *errore = "VELKOR.INI was not written: " + motivo;
    return ok;
}

Installazione::Installazione(ParametriInstallazione p) : p_(std::move(p))
{
    p_.DirProg = senzaBarraFinale(p_.DirProg);
    if (!p_.DirDati.empty())
        p_.DirDati = senzaBarraFinale(p_.DirDati);
}

// True when p lies under the program folder or, if one is given, the data folder. A relative path
// is refused at once, since its meaning would hang on the current directory. ancheUguale also
// admits the root itself: Prepara passes true for folders, as "%1" alone is a valid destination,
// and false for files.
bool Installazione::dentroRadici(const fs::path& p, bool ancheUguale) const
{
    if (!p.is_absolute())
        return false;
    return DentroRadice(p, p_.DirProg, ancheUguale) || (!p_.DirDati.empty() && DentroRadice(p, p_.DirDati, ancheUguale));
}

bool Installazione::Prepara()
{
    std::error_code ec;
    if (!p_.DirProg.is_absolute() || (!p_.DirDati.empty() && !p_.DirDati.is_absolute())) {
        errori_.push_back("The installation folders must be absolute paths");
        return false;
    }
    if (!fs::is_directory(p_.DirProg)) {
        fs::create_directories(p_.DirProg, ec);
        if (ec || !fs::is_directory(p_.DirProg)) {
            errori_.push_back("Cannot create the folder " + p_.DirProg.string() + ": " + ec.message());
            return false;
        }
    }
    if (!p_.DirDati.empty() && !fs::is_directory(p_.DirDati)) {
        // create_directory adds a single level, so the parent must exist. The program folder was
        // made first, with its parents, which lets the data folder sit directly inside it.
        fs::create_directory(p_.DirDati, ec);
        if (ec || !fs::is_directory(p_.DirDati)) {
            errori_.push_back("Cannot create the folder " + p_.DirDati.string() + ": " + ec.message());
            return false;
        }
    }

    const std::string& prodotto = RecordOrvalenzia().Nome;
    const auto cartellaProdotto = platform::findFileIgnoringCase(p_.DirSetup, prodotto);
    const auto fileLista =
        cartellaProdotto ? platform::findFileIgnoringCase(*cartellaProdotto, "List.lst") : std::nullopt;
    IniFile lista;
    if (!fileLista || !lista.load(*fileLista)) {
        errori_.push_back("The install list List.lst cannot be read in " + (p_.DirSetup / prodotto).string());
        return false;
    }

    const std::string dirProg = p_.DirProg.string();
    const std::string dirDati = p_.DirDati.string();
    for (const VoceCartella& c : VociCartelle(lista)) {
        if (!QualcunaPassa(p_.Scelte, c.Includi, c.Escludi))
            continue;
        const std::string destinazione = SostituisciCartelle(c.Destinazione, dirProg, dirDati);
        // The destination must be absolute once "%1" and "%2" are replaced, so a bare "Maps" is
        // refused.
        if (!RelativoSicuro(c.Sorgente) || !dentroRadici(destinazione, true)) {
            errori_.push_back("Refused install list entry (it leads outside the installation folders): " + c.testo);
            continue;
        }
        // A failure here does not drop the files of the section: copiaFile tries the folder again
        // and reports each file it cannot write.
        fs::create_directories(destinazione, ec);
        if (ec)
            errori_.push_back("Cannot create the folder " + destinazione + ": " + ec.message());

        for (const VoceFile& f : VociFile(lista, c.Sezione)) {
            Piano voce{c, f, {}, {}, false};
            const std::string relativo = platform::toNativeSeparators(c.Sorgente + f.Sorgente);
            // Folder and name are joined as plain text, so the folder entry must end in a
            // separator. With program folder /opt/velkor, "%1\" and "a.txt" give
            // /opt/velkor/a.txt, while "%1" gives /opt/velkora.txt, which is outside that folder.
            const fs::path destinazioneFile = destinazione + platform::toNativeSeparators(f.Destinazione);
            // Empty names need their own test because RelativoSicuro accepts an empty text. An
            // entry that would write over an existing .OLD file is refused as well, since that
            // file may be the backup of an operator's data.
            if (!RelativoSicuro(relativo) || f.Sorgente.empty() || f.Destinazione.empty() ||
                !RelativoSicuro(f.Destinazione) || !dentroRadici(destinazioneFile, false) ||
                (finisceOld(destinazioneFile) && esiste(destinazioneFile))) {
                errori_.push_back("Refused install list entry (it leads outside the installation folders): " +
                                  c.Sezione + ": " + f.testo);
                continue;
            }
            const auto sorgente = cartellaProdotto ? platform::resolvePathIgnoringCase(*cartellaProdotto, relativo)
                                                   : std::nullopt;
            if (!sorgente || !fs::is_regular_file(*sorgente)) {
                errori_.push_back("File " + f.Sorgente + " not found in " +
                                  (p_.DirSetup / prodotto).string() + "/" + platform::toNativeSeparators(c.Sorgente));
                continue;
            }
            voce.sorgente = *sorgente;
            voce.destinazione = destinazioneFile;
            voce.valido = true;
            ++totale_;
            // A question arises only in an update, for a file already there that a chosen edition
            // needs. In a new installation none is made, and Completa then keeps the existing file
            // of such an entry.
            if (!f.Domanda.empty() && p_.Aggiornamento && esiste(destinazioneFile) &&
                QualcunaPassa(p_.Scelte, f.Includi, f.Escludi)) {
                Domanda d;
                d.Cartella = c.testo;
                d.File = f.testo;
                d.Sezione = c.Sezione;
                d.Sorgente = f.Sorgente;
                d.Destinazione = f.Destinazione;
                d.Codice = f.codiceDomanda();
                d.Predefinita = f.predefinita();
                d.Risposta = d.Predefinita;
                domande_.push_back(std::move(d));
            }
            piano_.push_back(std::move(voce));
        }
    }
    preparata_ = true;
    return true;
}

// Returns true also when it leaves an existing file alone; on failure it adds the message to
// errori_ itself. Copy, mode and rename share ec, and each runs only if the one before succeeded,
// so the message names the first failure.
bool Installazione::copiaFile(const fs::path& da, const fs::path& a, bool sostituisci, bool eseguibile)
{
    if (!sostituisci && esiste(a))
        return true;  // a new installation never replaces a file
    std::error_code ec;
    fs::create_directories(a.parent_path(), ec);
    // Copied beside the target and renamed over it: the target is the old
    // file or the whole new one, never half of one.
    const fs::path temporaneo = a.parent_path() / ("." + a.filename().string() + ".inst." + std::to_string(::getpid()));
    fs::copy_file(da, temporaneo, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        // 0755 for an edition's program, 0644 for the rest; replace drops the mode copied from the
        // source. It is set before the rename, so the target never appears under its final name
        // with the wrong mode.
        const fs::perms modo = eseguibile ? (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec)
                                          : (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
        fs::permissions(temporaneo, modo, fs::perm_options::replace, ec);
    }
    if (!ec)
        fs::rename(temporaneo, a, ec);
    if (ec) {
        std::error_code ignora;
        fs::remove(temporaneo, ignora);
        errori_.push_back("Cannot copy " + da.filename().string() + " to " + a.string() + ": " + ec.message());
        return false;
    }
    return true;
}

void Installazione::Completa(const std::function<void(const Avanzamento&)>& avanzamento)
{
    if (!preparata_)
        return;
    for (const Piano& v : piano_) {
        if (!v.valido || !QualcunaPassa(p_.Scelte, v.file.Includi, v.file.Escludi))
            continue;
        bool copia = true;
        // A file with a question that already exists is kept unless a matching question was
        // answered yes. Section and source name link the two, and the first match decides, so two
        // entries with the same pair share one answer.
        if (!v.file.Domanda.empty() && esiste(v.destinazione)) {
            copia = false;
            for (const Domanda& d : domande_) {
                if (d.Sezione != v.cartella.Sezione || d.Sorgente != v.file.Sorgente)
                    continue;
                // The backup replaces an older .OLD file of the same name. If it fails, copia
                // stays false and the operator's file remains as it was.
                if (d.Risposta) {
                    // Operator data is never replaced without its backup.
                    if (!copiaFile(v.destinazione, NomeCopiaRiserva(v.destinazione), true, false)) {
                        errori_.push_back("The backup of " + v.destinazione.string() +
                                          " failed: the file was not replaced");
                        break;
                    }
                    copia = true;
                }
                break;
            }
        }
        if (!copia)
            continue;
        // Counted before the copy, so Copiati also takes in files that fail or are left alone. The
        // percentage is rounded down: the third of 8 files gives 3 * 100 / 8 = 37.
        ++copiati_;
        if (avanzamento)
            avanzamento({v.file.Destinazione, v.cartella.Tipo,
                         static_cast<int>(std::min<std::uint64_t>(100, copiati_ * 100 / std::max<std::uint64_t>(1, totale_)))});
        copiaFile(v.sorgente, v.destinazione, p_.Aggiornamento, ProgrammaEdizione(v.destinazione));
    }

    if (p_.Collegamenti) {
        const std::string lettera = RecordOrvalenzia().Lettera;
        // Each chosen edition gets two shortcuts; an empty result is taken as a failure and its
        // reason kept.
        for (const ListaOggetti& e : p_.Scelte) {
            const fs::path programma = p_.DirProg / NomeProgrammaEdizione(e.Lettera);
            const fs::path icona = p_.DirProg / ("ICO_" + lettera + e.Lettera + ".png");
            std::string errore;
            if (CreaCollegamento(p_.Cartelle, programma, e.Nome, "Desktop", icona, &errore).empty())
                errori_.push_back(errore);
            if (CreaCollegamento(p_.Cartelle, programma, e.Nome + "\\" + e.Nome, "Programs", icona, &errore).empty())
                errori_.push_back(errore);
        }
    }

    ScritturaIni valori;
    valori.Lingua = p_.Lingua;
    // The terminal finds its data where [Dir] DirData says, else in
    // <program folder>/Data: a data folder chosen elsewhere is written
    // down, or the terminal would never see it.
    auto normale = [](const fs::path& p) { return senzaBarraFinale(p.lexically_normal()); };
    // Both sides are normalised as text, so /opt/velkor/./Data/ and /opt/velkor/Data compare equal
    // and DirData is not written. Links are not resolved.
    if (!p_.DirDati.empty() && normale(CartellaDatiInstallata(p_.DirProg)) != normale(p_.DirDati))
        valori.DirDati = p_.DirDati.string();
    std::error_code ec;
    if (!p_.InterpreteBle.empty() && fs::exists(p_.InterpreteBle, ec))
        valori.InterpreteBle = p_.InterpreteBle.string();
    std::string errore;
    if (!ScriviVelkorIni(p_.DirProg, valori, p_.CartellaProc, &errore))
        errori_.push_back(errore);
    // Set even when errors were recorded: Percorsa then holds while Riuscita does not.
    completata_ = true;
}

} // namespace velkor::inst
