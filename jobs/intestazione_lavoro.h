// The head of a job file without its track: the [INFO], [STATUS],
// [STATISTICS] and [TOOL] keys and whether two points are recorded, read
// from the start of the file only (a job of 600,000 points is tens of MB;
// its head is a few KB). The job manager's rows and summary, the server
// synchronisation and the job list read jobs this way.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace velkor {

struct IntestazioneLavoro {
    bool Letto = false; // the file could be opened
    // Keys as written (trimmed) by section name in upper case: "INFO",
    // "STATUS", "STATISTICS", "TOOL". A key met twice keeps its first value.
    std::map<std::string, std::map<std::string, std::string>> Sezioni;
    int Punti = 0; // recorded points seen, at most 2

    // The value of `chiave` in `sezione`; "" when missing.
    std::string Valore(std::string_view sezione, std::string_view chiave) const;
};

// Reads the head of `file` (ANSI or UTF-16LE with BOM) and stops after the
// second point of [POINTS] or at the first section after it.
IntestazioneLavoro LeggiIntestazioneLavoro(const std::filesystem::path& file);

// The job's state as VKModInizioFine gives it: -1 demo, 0 not started (also
// with points required and fewer than two, and for a file that cannot be
// read), 1 running, 2 finished.
int StatoLavoro(const IntestazioneLavoro& h, bool puntiRichiesti);

} // namespace velkor
