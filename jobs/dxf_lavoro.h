// Drawings in the job: the drawings of a tracing group into the job's DXF
// lists, a chosen drawing (DXF, KML, shapefile) into the DXF lists (mode 7)
// or into map objects and the field contour (other modes), and the lines
// of a drawing or the track of another job as reference passes.
//
// Threads: called by job creation and the modes' start routines on the
// computation thread, with the job lock held exclusive and the job given.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "jobs/dxf_letture.h"

namespace velkor {

class TViewPorta;
class TWork;

// A tracing file name: group "_" field 2 "_" type "_" field 4 "." extension,
// exactly three "_" and one ".", no "|" or "§", no empty or blank field;
// type "A" or "C" with the extension DXF, "B" with TRK (any letter case).
bool CorreggiListaDXF(std::string_view nome);

// What the drawing routines use of the terminal.
struct ContestoDisegni {
    std::filesystem::path DirDXF;
    // lon/lat to the job's plane frame (KML, shapefiles).
    GeoInPiano Conv;
    // The map objects and the field contour of the modes other than 7.
    TViewPorta* Vista = nullptr;
    // The heading now (mathematical radians): the direction of DXF texts.
    double Direzione = 0.0;
    double SpessLinea = 1.0; // VKSpessLinePass
    // The operator is told (a refused file, a converted coordinate system).
    std::function<void(const std::string&)> Messaggio;
    // The job's coordinate system (0 UTM, 1 Stereo 70, 2 Pulkovo): a DXF
    // whose coordinates cannot lie in its zone is refused. -1: not checked.
    int Sistema = -1;
};

// The plane coordinates a zone of `sistema` can hold: UTM eastings stay
// within 100 km and 900 km of the zone's false origin (the zone is 6
// degrees wide) and northings within 0 and 10,000 km; the national grids
// within 0 and 10,000 km both ways. False for a point outside.
bool DentroZonaPiana(int sistema, double est, double nord);

// The first point of the lists that lies outside the zone (the text of the
// refusal), or empty when all are inside (or `sistema` is -1).
std::string DisegnoFuoriZona(const ListeDisegno& l, int sistema);

// Adds one drawing of the DXF folder ("name" without extension; type from
// field 3: "A"/"C" read as DXF, "B" as a traced piece .TRK) to the job's DXF
// lists, then recomputes DXFTracciamento and DXFStrade. Nothing while a
// trace runs (DXFTracciamento 2), for a finished job (phase 3), for a
// missing file or a drawing already held. True when something was added.
bool VKElaboraDatiDXF(TWork& work, std::string_view disegno, const ContestoDisegni& c);

// Adds every drawing of the job's group (the first "_" field of its name)
// that follows the tracing name rule.
void VKAggiungiDatiDXF(TWork& work, const ContestoDisegni& c);

// The chosen drawing `file` (relative to DirDXF; DXF, KML or N.SHP): in
// mode 7 into the job's DXF lists (entries prefixed by two empty fields),
// otherwise as map objects DXF_POINT, DXF_LINE, DXF_TEXT and the field
// polygon. A name that leaves the DXF folder is refused.
void VKCaricaContornoDXF(TWork& work, std::string_view file, const ContestoDisegni& c);

// Reference passes from the lines of a DXF (or, for a .VKW job file, from
// its recorded track): passes 1, 2, ... not done, and A and B from the
// first pass when unset.
void VKCaricaLineeDXF(TWork& work, std::string_view file, const ContestoDisegni& c);
void VKCaricaLineeVKW(TWork& work, std::string_view file, const ContestoDisegni& c);

} // namespace velkor
