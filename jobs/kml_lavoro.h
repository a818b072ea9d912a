// The KML companion of a job: one placemark per recorded point carrying its
// latitude and longitude. The program reads it back itself, so its layout is
// fixed line by line: no XML declaration, no name space, and the coordinate
// line holds latitude first, then longitude, then height.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "jobs/file_lavoro.h"
#include "positioning/datum.h"

namespace velkor {

// How points without stored latitude and longitude are converted.
struct ConversioneKml {
    const TClassDatum* Datum = nullptr; // nullptr: such points get no placemark
    std::int32_t GPSSistema = SistemaUTM;
    // The UTM zone of the current GNSS state (system 0) or the configured
    // zone (systems 1 and 2).
    std::int32_t Zona = 0;
    Hemisphere Emisfero = Hemisphere::North;
};

// The frame for the settings: for UTM the zone `fusoGnss` of the GNSS state
// and the hemisphere of its latitude (degrees), otherwise `gpsZona`.
ConversioneKml ConversioneDaStato(const TClassDatum* datum, std::int32_t gpsSistema, std::int32_t gpsZona,
                                  std::int32_t fusoGnss, double latitudineGnss);

// Latitude and longitude (degrees) and height for one point: its stored
// ones when either is not within 1e-7 of 0; otherwise converted from its
// East and North (plus the job's base when the base is active). False when
// the point has no coordinates: UTM without a zone, no datum, or a failed
// or non-finite conversion. Points near the equator or the Greenwich
// meridian are real positions and keep their coordinates.
bool CoordinateKml(const TPunti& p, const TBaseInfo& base, const ConversioneKml& conv, double& lat, double& lon,
                   double& quota);

// The companion text (UTF-8, CR LF), one placemark per point with
// coordinates; the points from `punti` (when empty, from job.LPunti).
std::string ComponiKml(const TWork& job, const ConversioneKml& conv, const VisitaPunti& punti = {});

// Writes <dirKml>/<Nome>.KML atomically (the folder is made when missing).
// True without writing when `disabilitato` (DisabilitaFileKML); false with
// the reason when it cannot be written or the name is not a plain file name.
bool VKSalvaLavKML(const TWork& job, const ConversioneKml& conv, const std::filesystem::path& dirKml,
                   const CodificaFile& codifica, bool disabilitato, const VisitaPunti& punti = {},
                   std::string* errore = nullptr);

// Fills Lat and Lon of the job's recorded points from a companion file:
// each placemark goes to the first recorded point whose "%.3f" East,North
// text equals the placemark's name. The track must be changed in place, so
// the caller holds the job lock exclusive (or the job is not shared yet).
// Returns the number of points filled; 0 when disabled, when there are no
// points or when the file does not exist. -1 when it exists and cannot be
// read.
long VKCaricaLavKML(TWork& job, const std::filesystem::path& file, bool disabilitato,
                    std::string_view codePage = platform::kDefaultAnsiCodePage);
// The same from the UTF-8 text of a file.
long LeggiTestoKml(TWork& job, std::string_view testo);

} // namespace velkor
