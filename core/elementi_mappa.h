// The map object store: markers, labels and lines that the guidance modes,
// the drawing import and the implement devices want on the map, the covered
// areas, the rows and the vertices of a field polygon. The drawing thread
// draws every record by its kind on every frame; writers replace their own
// markers by deleting all records of their kind and adding new ones.
//
// The store carries its own lock: every change takes it exclusive for that
// one change, a reader takes it shared for one walk (Leggi). Deletions keep
// the order of the remaining records.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lavoro.h"

namespace velkor {

// One map object. Colours are 0x00BBGGRR.
struct ROgg {
    std::string Tipo;  // kind (below)
    std::string Testo; // label, empty when none
    double X1 = 0.0;   // position, or first end of a line
    double Y1 = 0.0;
    double Z1 = 0.0;
    double Dir1 = 0.0; // turns a marker or a label
    double X2 = 0.0;   // second end of a line
    double Y2 = 0.0;
    double Z2 = 0.0;
    double DimX = 0.0; // marker width, line thickness or text size
    double DimY = 0.0;
    double DistWarn = 0.0; // warning distance, 0 none
    std::int32_t ColIn = 0;
    std::int32_t ColOut = 0;
    std::int32_t Trasp = 255; // opacity 0..255

    bool operator==(const ROgg&) const = default;
};

// One covered quadrilateral.
struct RArea {
    double X1 = 0.0, Y1 = 0.0, Z1 = 0.0, DAssP1 = 0.0, DProgP1 = 0.0;
    double X2 = 0.0, Y2 = 0.0, Z2 = 0.0, DAssP2 = 0.0, DProgP2 = 0.0;
    double X3 = 0.0, Y3 = 0.0, Z3 = 0.0, DAssP3 = 0.0, DProgP3 = 0.0;
    double X4 = 0.0, Y4 = 0.0, Z4 = 0.0, DAssP4 = 0.0, DProgP4 = 0.0;
    double XAsse1 = 0.0, YAsse1 = 0.0, XAsse2 = 0.0, YAsse2 = 0.0; // axis segment
    double LargMaxDx = 0.0;
    double LargMaxSx = 0.0;
    std::int32_t NPass = 0; // pass number
    std::int32_t NArea = 0; // area number, from 1
    std::uint8_t Trasp = 0;
    std::int32_t ColIn = 0;
    std::int32_t ColOut = 0;
    std::string Time;
    bool IsCont = false;
    bool IsActive = false;

    bool operator==(const RArea&) const = default;
};

// One polygon vertex.
struct RPolygon {
    std::int32_t N = 0;
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    std::string T;

    bool operator==(const RPolygon&) const = default;
};

// Object kinds and the colours their writers use.
namespace tipo_ogg {
inline constexpr std::string_view Start = "_START";           // start marker of the first pass
inline constexpr std::string_view PassEnd = "_PASS_END";      // end marker of a pass
inline constexpr std::string_view PtTextR = "_PT_TEXT_R";     // "A", "B", "C" turned with Dir1
inline constexpr std::string_view PtText = "_PT_TEXT";        // upright "A" or "B"
inline constexpr std::string_view PassProj = "_PASSPROJ";     // projection of the pass
inline constexpr std::string_view AggCmCol = "_AGGCMCOL";     // where the contour closes
inline constexpr std::string_view Offset = "OFFSET";          // offset line
inline constexpr std::string_view OffPnt = "OFFPNT";          // offset point
inline constexpr std::string_view Pause = "_PAUSE";           // pause marker "P"
inline constexpr std::string_view PauseTrace = "_PAUSETRACE"; // trace during a pause
inline constexpr std::string_view DxfPoint = "DXF_POINT";
inline constexpr std::string_view DxfLine = "DXF_LINE";
inline constexpr std::string_view DxfText = "DXF_TEXT";
inline constexpr std::string_view Pandrel = "PANDREL"; // trial-plot project lines
// Implement event points: the implement's graphic name followed by this.
inline constexpr std::string_view SuffissoPunti = "_POINTS";

inline constexpr std::int32_t ColStartIn = 0xC0C0C0;
inline constexpr std::int32_t ColStartOut = 0x0000FF;
inline constexpr std::int32_t ColPassEndIn = 0xC0C0C0;
inline constexpr std::int32_t ColPassEndOut = 0x000000;
inline constexpr std::int32_t ColRosso = 0x0000FF;      // "A", "B", projection, pause trace
inline constexpr std::int32_t ColCentro = 0xFFFF00;     // "C"
inline constexpr std::int32_t ColGiallo = 0x00FFFF;     // contour closing marker
inline constexpr std::int32_t ColCiano = 0xFFFF00;      // contour closing marker, other state
inline constexpr std::int32_t ColOffset = 0x00A5FF;     // orange
inline constexpr std::int32_t ColPandrel = 0x808080;    // grey
inline constexpr std::int32_t ColPuntiEventi = 0x008000; // green
} // namespace tipo_ogg

class CElemVK {
public:
    // The lists, as a walk sees them.
    struct Liste {
        std::vector<RArea> LAree;
        std::int32_t NomeMaxArea = 0; // number of the last area added
        std::vector<TFile> LFile;
        std::vector<ROgg> LOgg;
        std::vector<RPolygon> LPolygon;
    };

    CElemVK() = default;
    CElemVK(const CElemVK&) = delete;
    CElemVK& operator=(const CElemVK&) = delete;

    // Releases the records of the chosen lists; emptying the areas also
    // restarts their numbering.
    void Empty(bool Aree, bool PassFile, bool Oggetti, bool Polygon);

    // Nothing when the area is not active; otherwise it gets the next number
    // and opacity 0 and is appended.
    void AddArea(RArea area);

    void AddObj(std::string_view Tipo, double X1, double Y1, double Z1, double Dir1, double DimX, double DimY,
                double DistWarn, std::int32_t ColIn, std::int32_t ColOut, std::string_view Testo);
    void AddObjPoint(std::string_view Tipo, double X1, double Y1, double Z1, double Spess, double DistWarn,
                     std::int32_t Colore, std::int32_t Trasp);
    void AddObjLine(std::string_view Tipo, double X1, double Y1, double Z1, double X2, double Y2, double Z2,
                    double Spess, double DistWarn, std::int32_t Colore, std::int32_t Trasp);
    // Appends an object as it is (the job file reader).
    void AddObjRecord(ROgg obj);

    // Kind and label compared exactly (case-sensitive).
    void DelAllObjsByType(std::string_view Tipo);
    void DelAllObjsByTypeByText(std::string_view Tipo, std::string_view Testo);
    void DelAllObjs();
    // From the end: removes the first object of that kind lying less than
    // 0.001 m from the point, and no other.
    void DelObjByCoord(std::string_view Tipo, double Est, double Nord);

    void AddPolygonPoint(std::int32_t N, double X, double Y, double Z, std::string_view T);
    void DelPolygonPoints();

    // One walk under the shared lock: f(const Liste&). Keep it short of
    // anything that waits.
    template <class F>
    decltype(auto) Leggi(F&& f) const
    {
        std::shared_lock lock(m_);
        return std::forward<F>(f)(std::as_const(l_));
    }
    // A compound change under the exclusive lock: f(Liste&).
    template <class F>
    decltype(auto) Modifica(F&& f)
    {
        std::unique_lock lock(m_);
        return std::forward<F>(f)(l_);
    }
    Liste Copia() const;

private:
    mutable std::shared_mutex m_;
    Liste l_;
};

} // namespace velkor
