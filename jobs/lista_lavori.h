// The job list dialog's logic (TFinLavList without the window): the other
// jobs of the jobs folder that have an AB line, each with its direction; a
// stored direction corrected in another job's file; the point B placed
// along a chosen direction from point A.
//
// Only the [STATUS] section of each job is read, and the reading stops at
// the header after it: a long job is never read whole to list it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velkor {

struct DirezioneLavoro {
    double Direzione = 0.0; // radians, counter-clockwise from East
    double Distanza = 0.0;  // metres, A to B (0 with a stored direction only)
};

// The direction of a job file's AB line: MODPTDIR where the section holds
// one (wherever it stands), otherwise the angle from A to B when both are
// set (larger than 1e-7 in both coordinates); nullopt otherwise, and for a
// file without [STATUS] or that cannot be read.
std::optional<DirezioneLavoro> OttieniDirezione(const std::filesystem::path& file);

// Writes MODPTDIR = `radianti` ("%.10f") into the [STATUS] section of a job
// file: the line replaced, or inserted just before the next header. The
// file keeps its encoding and is replaced atomically. False, with the
// reason, when it could not be read or written, or has no [STATUS].
bool ScriviDirezione(const std::filesystem::path& file, double radianti, std::string* errore = nullptr);

struct VoceLavList {
    std::string Nome; // the job, without extension
    DirezioneLavoro Dir;
};

// The jobs of the folder ("*.vkw", any case) with a direction, by name,
// leaving out the open job.
std::vector<VoceLavList> ElencoLavList(const std::filesystem::path& DirLavori, const std::string& aperto);
// The item text: name, ";", the direction in gon ("%.1f") and "°/400°".
std::string TestoVoceLavList(const VoceLavList& v);

// Point B from A along the direction at the distance (1 m below 1e-7).
void PuntoBDaDirezione(double EstA, double NordA, const DirezioneLavoro& d, double& EstB, double& NordB);

} // namespace velkor
