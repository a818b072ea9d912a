// The installation itself: folders, the two passes over List.lst, the copy
// with its backups, the shortcuts and the language preset. Plain logic with
// no window: the installation page runs it off its window thread and shows
// its progress and its questions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/collegamenti.h"
#include "installer/lista_install.h"

namespace velkor::inst {

struct ParametriInstallazione {
    std::filesystem::path DirSetup;  // the folder of the installer's program
    std::filesystem::path DirProg, DirDati;
    bool Aggiornamento = false;
    std::vector<ListaOggetti> Scelte;  // OggettiScelti, in check-box order
    int Lingua = 0;                    // written as [General] Language
    bool Collegamenti = true;          // false with /NoCreateShortcut
    CartelleCollegamenti Cartelle;
    // The running editions are looked for here (VELKOR.INI is not written
    // while one runs).
    std::filesystem::path CartellaProc = "/proc";
    // The Bluetooth LE helper's interpreter, when the support tools put one
    // in a virtual environment: written as [BluetoothBLE] Interprete.
    std::filesystem::path InterpreteBle;
};

// One overwrite question (an entry of Domande).
struct Domanda {
    std::string Cartella;  // the directory entry as written
    std::string File;      // the file entry as written
    std::string Sezione, Sorgente;
    std::string Destinazione;  // the destination name of the file entry
    std::string Codice;    // translation code of the question
    bool Predefinita = false;
    bool Risposta = false;  // set by the overwrite-choice page
};

struct Avanzamento {
    std::string Nome;  // the file being copied (its destination name)
    std::string Tipo;  // the type label of its directory entry
    int Percento = 0;
};

// The backup of a replaced file: its full name plus ".OLD" ("VELKOR.INI" ->
// "VELKOR.INI.OLD"), so X.INI and X.INF never share one and the terminal's
// own DRAVINE.OLD is never touched.
std::filesystem::path NomeCopiaRiserva(const std::filesystem::path& file);

// True when an edition of the terminal runs (its process name begins with
// "VELKOR_", as the terminal's single-instance test counts them).
bool EdizioneInEsecuzione(const std::filesystem::path& proc = "/proc");

// Writes [General] Language (and the other keys given) into VELKOR.INI of
// `dirProg`, creating it when missing (in UTF-16LE for the languages the
// ANSI code page cannot hold). Refused while an edition runs.
struct ScritturaIni {
    int Lingua = -1;                 // -1: not written
    std::string DirDati;             // empty: not written
    std::string InterpreteBle;       // empty: not written
};
bool ScriviVelkorIni(const std::filesystem::path& dirProg, const ScritturaIni& valori,
                     const std::filesystem::path& proc, std::string* errore);

class Installazione {
public:
    explicit Installazione(ParametriInstallazione p);

    // Creates the folders, reads the list and counts the files (first pass);
    // false when the installation cannot go on (a folder that cannot be
    // created, a missing list). Fills Domande.
    bool Prepara();
    std::vector<Domanda>& Domande() { return domande_; }

    // Copies (second pass), makes the shortcuts and writes the language.
    // `avanzamento` is called for every file copied.
    void Completa(const std::function<void(const Avanzamento&)>& avanzamento);

    std::uint64_t Totale() const { return totale_; }
    std::uint64_t Copiati() const { return copiati_; }
    // Every failure, in the order met: missing sources, refused entries,
    // copies, backups, folders, shortcuts, the settings file.
    const std::vector<std::string>& Errori() const { return errori_; }
    bool Riuscita() const { return preparata_ && completata_ && errori_.empty(); }
    // Went through to its end (with or without failures on the way).
    bool Percorsa() const { return preparata_ && completata_; }
    const ParametriInstallazione& Parametri() const { return p_; }

private:
    struct Piano {
        VoceCartella cartella;
        VoceFile file;
        std::filesystem::path sorgente, destinazione;
        bool valido = false;  // source found and destination inside its root
    };

    bool copiaFile(const std::filesystem::path& da, const std::filesystem::path& a, bool sostituisci,
                   bool eseguibile);
    bool dentroRadici(const std::filesystem::path& p, bool ancheUguale) const;

    ParametriInstallazione p_;
    std::vector<Piano> piano_;
    std::vector<Domanda> domande_;
    std::vector<std::string> errori_;
    std::uint64_t totale_ = 0, copiati_ = 0;
    bool preparata_ = false, completata_ = false;
};

} // namespace velkor::inst
