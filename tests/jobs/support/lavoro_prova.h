// Jobs for the job-file tests: the hand-made golden job, a large job with
// every list filled, and a field-by-field comparison of what the file keeps.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/lavoro.h"
#include "jobs/file_lavoro.h"

namespace velkor::prova {

// A fresh folder under the system's temporary folder, removed at the end.
class CartellaTemp {
public:
    CartellaTemp();
    ~CartellaTemp();
    CartellaTemp(const CartellaTemp&) = delete;
    CartellaTemp& operator=(const CartellaTemp&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A point with every field set, different for each i.
TPunti PuntoProva(int i);

// The job of tests/jobs/data/lavoro_golden.VKW (mode 6, every section).
void RiempiLavoroGolden(TWork& w, ContestoScrittura& ctx);

// A job of mode `modalita` with `punti` recorded points and every other list
// filled (passes with projected points and section blocks, contours, map
// objects, polygon, pile targets or DXF lists by the mode).
void RiempiLavoroGrande(TWork& w, ContestoScrittura& ctx, int modalita, std::size_t punti);

// The fields of the file as a reader gets them back: texts cleaned, the
// tool fields the file does not keep at their defaults, the tool's strips
// rebuilt, NLast at its default. Lat/Lon of the points are not compared.
void ExpectStessoContenuto(const TWork& scritto, const TWork& letto, bool confrontaLatLon = false);

// The file's bytes.
std::string LeggiFile(const std::filesystem::path& p);

} // namespace velkor::prova
