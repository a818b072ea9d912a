// The job manager's work on the job folder: the page's rows built from the
// job files (their heads only), the summary of a job, deleting a job or all
// but the five newest, the backup copy and the missing KML companions.
// Nothing here shows anything: the command routines decide the sounds,
// questions and icons.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/job_man.h"
#include "core/rettangoli.h"

namespace velkor {

class TWork;

// What the routines read of the program.
struct ContestoJobMan {
    std::filesystem::path DirLavori;
    std::filesystem::path DirLavKML;
    std::string LavoroAperto; // the open job's name, "" when none
    double FattoreArea = 1.0; // the area unit's size in hectares
    std::string SimboloArea = "ha";
    int VKModalita = 1;
};

// An area in square metres in the unit: the value, with 3 decimals for a
// unit above 1 ha, 2 down to 0.1 ha, 1 down to 0.01 ha, 0 below, and the
// symbol right after it.
std::string FormattaArea(double m2, double fattore, const std::string& simbolo);

// The summary of job `job` (file DirLavori/<job>.VKW) from the file's head;
// DatiJobOk tells whether it was made in the program's mode. A file that
// cannot be read leaves the texts empty.
void LoadFromJob(CJobManArea& area, const std::string& job, const ContestoJobMan& c);

// The page: one row per "*.VKW" of the job folder (file system order); the
// row of `ultimoUsato` (the last used job) is current and selected. When it
// is missing, the last row becomes current and `ultimoUsato` takes its name
// (the caller stores it).
std::unique_ptr<CJobManArea> CreaJobManArea(const TRect& pannello, const ContestoJobMan& c,
                                            std::string& ultimoUsato);

// Marks row `i` as the only selected one and loads its summary; with no
// row, nothing is selected and the summary is emptied.
void SelezionaRiga(CJobManArea& area, int i, const ContestoJobMan& c);

// Deletes the selected row's job file (its KML and upload copies stay);
// the selection stays at its index or moves to the new last row. False
// when the open job is the selected one (nothing deleted) or no row.
bool EliminaSelezionato(CJobManArea& area, const ContestoJobMan& c);

// Keeps the five newest job files by modification time and deletes the
// others with their rows; the open job's file is never deleted. The number
// of files deleted.
int EliminaPiuVecchi(CJobManArea& area, const ContestoJobMan& c);

// Copies every "*.VKW" of the job folder, each with its KML companion when
// there is one, into `cartella` (made when missing). False when the folder
// cannot be made or a copy fails.
bool BackupLavori(const ContestoJobMan& c, const std::filesystem::path& cartella, std::string* errore = nullptr);

// JMCreate_Kml's choice: each job file of the folder without a KML
// companion whose state, points counted, is above 0 goes to `crea` (which
// reads it and writes the companion). The number written.
int CreaKmlMancanti(const ContestoJobMan& c, const std::function<bool(const std::filesystem::path& lavoro)>& crea);

// "Backup <sw> <letter> <version> <build> <yyyymmddhhnn>".
std::string NomeCartellaBackup(const std::string& software, char lettera, const std::string& versione,
                               const std::string& build, const std::string& dataOra);

} // namespace velkor
