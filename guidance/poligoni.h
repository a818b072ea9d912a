// CPolig: a plane polygon with islands (holes). It answers whether a point
// lies inside, on the border or outside, measures area, perimeter, bounding
// box and centroids, finds a point well inside, cleans and closes its vertex
// list, copies itself and tells whether its vertices run clockwise.
//
// Conventions:
// - A polygon is stored closed: its last vertex repeats its first (within
//   1e-7 m); Check appends the closing vertex when it is missing. Edges join
//   consecutive vertices only: there is no implicit edge from the last
//   vertex back to the first.
// - Measures that run over the vertices without the closing one (Limits,
//   Center, Barycenter) use vertices 0 … count−2.
// - 1e-7 m is the tolerance both for two points being the same and for a
//   point lying on the border.
//
// Coordinates are projected metres (about 5e5, 5e6); areas and crossings are
// computed relative to a vertex of the polygon, so nothing is lost to the
// size of the coordinates.
//
// A polygon is used by one thread at a time (the drawing thread builds its
// own for its hit tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkor {

class TPunti;

inline constexpr std::int32_t kColoreBianco = 0xFFFFFF;

struct RPVertex {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    double DInfo = 0.0; // free use
    std::string SInfo;
    std::string STmp;
    std::int32_t Color = kColoreBianco;
    std::int32_t LineT = 0;
    std::uint8_t Flag = 0;

    bool operator==(const RPVertex&) const = default;
};

class CPolig {
public:
    // Results of PntInside.
    static constexpr std::uint8_t kFuori = 0;
    static constexpr std::uint8_t kDentro = 1;
    static constexpr std::uint8_t kBordo = 2;

    // PntDistance of a polygon without edges.
    static constexpr double kDistanzaNessunLato = 1.7e308;

    std::string Name;
    std::string Info;
    std::vector<RPVertex> Vert;
    std::vector<CPolig> Isle;
    std::int32_t Color = kColoreBianco;
    std::int32_t LineT = 0;

    // Appends a vertex with SInfo = text and every other field at its
    // default.
    void AddVertex(double x, double y, double z, const std::string& text = {});
    void AddVertex2(double x, double y, double z, double DInfo, std::uint8_t Flag, std::int32_t Color,
                    std::int32_t LineT, const std::string& STmp, const std::string& SInfo);
    // Appends a new island with the polygon's name, info and copies of all
    // its vertices; its index.
    int AddIsle(const CPolig& pol);
    // Appends a vertex to island `indice`; a negative index or one beyond the
    // last island appends a new island first. The island's index.
    int AddIsleVertex(int indice, double x, double y, double z, double DInfo, const std::string& STmp,
                      std::uint8_t Flag, std::int32_t Color, std::int32_t LineT, const std::string& SInfo);

    // 2 on the border (closer than 1e-7 m to one of its own edges), 1
    // inside, 0 outside. A crossing is
    // counted by the half-open rule: an edge counts when exactly one of its
    // ends lies above the point's horizontal line and it meets that line to
    // the right of the point, so a vertex on the ray is counted once and a
    // horizontal edge on the ray never. With islands, a point inside an
    // island is outside; one on an island's border stays inside.
    std::uint8_t PntInside(double x, double y, bool conIsole) const;
    // Least distance from the point to the edges; kDistanzaNessunLato when
    // the polygon has no edge.
    double PntDistance(double x, double y) const;
    // Mean of the vertices without the closing one; (0, 0) with fewer than
    // two vertices.
    void Barycenter(double& x, double& y) const;
    // Bounding box of the vertices without the closing one (of the only
    // vertex when there is one); all 0 for an empty polygon.
    void Limits(double& xMin, double& yMin, double& xMax, double& yMax) const;
    void Center(double& x, double& y) const;
    // Enclosed area, m², less the islands' areas when asked. Runs Check(0)
    // first (the vertex list may change); fewer than 4 vertices give 0.
    double Area(bool conIsole);
    // Length of the border, m. Runs Check(0) first; fewer than 4 vertices
    // give 0.
    double Perimeter();
    // A point inside (PntInside 1) found through the candidate cascade:
    // bounding-box centre, barycentre, midpoints between the barycentre and
    // the vertices, centroids of sharp corners (these farther than
    // `distMin` from the border), then any inside triangle centroid and,
    // with islands, midpoints between vertices of the polygon and of its
    // islands. False with two vertices or fewer, or when none qualifies.
    bool PntGetInt(double distMin, bool conIsole, double& x, double& y) const;
    // Removes vertices closer than the precision (at least 1e-7) to the next
    // one, closes the ring and checks the islands. 11 no vertices, 10 too
    // few vertices (before or after the cleaning), 12 an island with too few,
    // 2 something changed, 1 nothing changed.
    std::uint8_t Check(double precisione);
    // Removes every vertex closer than the precision (at least 1e-7) to the
    // next one; how many were removed.
    int EliminaDoppi(double precisione);
    void ClearOnlyIsle();
    // Empties name, info and vertices, resets colour and line type; the
    // islands too when asked.
    void Clear(bool conIsole);
    // Appends copies of this polygon's vertices to `pol`.
    void AddToPol(CPolig& pol) const;
    // Appends copies of `pol`'s vertices to this polygon.
    void AddFromPol(const CPolig& pol);
    // Makes `dest` a copy of this polygon: the islands' vertices too when
    // asked (not their names and texts). Without islands, `dest` keeps its
    // own.
    void CopyTo(CPolig& dest, bool conIsole) const;
    // True when the vertices run clockwise: the signed area of a cleaned
    // copy is negative. False for a polygon of three vertices or fewer after
    // cleaning, and for one whose signed area is zero.
    bool ClockWise() const;

    // Relations between two polygons (poligoni_relazioni.cpp).
    //
    // Results of PolIntersect.
    static constexpr std::uint8_t kBordiSeparati = 0;
    static constexpr std::uint8_t kBordiToccano = 1;
    static constexpr std::uint8_t kBordiIncrociati = 2;
    // Results of PolInside: where the other polygon lies relative to this
    // one.
    static constexpr std::uint8_t kSeparato = 0;
    static constexpr std::uint8_t kDentroSenzaContatto = 1;
    static constexpr std::uint8_t kDentroToccando = 2;
    static constexpr std::uint8_t kFuoriToccando = 3;
    static constexpr std::uint8_t kUguale = 4;
    static constexpr std::uint8_t kIncrocio = 5;

    // Reverses the direction of a closed polygon (first and closing vertex
    // stay). Runs Check first.
    void Invert();
    // Rotates a closed polygon so that vertex `indice` becomes the first;
    // nothing for an index below 1 or beyond the last vertex, or with fewer
    // than 4 vertices after Check.
    void Shift(int indice);
    // Index of the first vertex within 1e-7 of the point, -1 when none.
    int VertexByPos(double x, double y) const;
    // Same vertices, from any start and in either direction; with islands,
    // the islands too, pairwise by index.
    bool PolEqual(const CPolig& altro, bool conIsole) const;
    // kBordiIncrociati when the borders cross, kBordiToccano when they meet
    // only at vertices, kBordiSeparati otherwise.
    std::uint8_t PolIntersect(const CPolig& altro) const;
    // Counts the other polygon's vertices (without its closing one) inside,
    // on the border of and outside this one; true when all are inside.
    bool PolVertexInside(const CPolig& altro, bool conIsole, int& dentro, int& bordo, int& fuori) const;
    // Where the other polygon lies relative to this one (kSeparato ...
    // kIncrocio).
    std::uint8_t PolInside(const CPolig& altro, bool conIsole) const;
    // This polygon's vertices inside or on the other (Flag := mark, STmp :=
    // ring text) with the crossings of the two borders inserted in order
    // along each edge (Flag 0, DInfo the distance from the edge's start).
    CPolig PolFindIntersections(const CPolig& altro, std::uint8_t marca, const std::string& testoAnello) const;
    // Joins every island into the outer border through its closest vertex.
    void BreakIsle();
    // The parts common to both polygons. A polygon that lies inside the
    // other (which has no islands) comes back as a copy; otherwise each part
    // is closed, its outer border clockwise and its islands anticlockwise,
    // vertices of either polygon keep their height and text, crossing points
    // get height 0 and no text, and parts below 1e-7 m² are left out.
    std::vector<CPolig> PolIntersection(const CPolig& altro) const;
    // The historical name of PolIntersection: it never gave the union.
    std::vector<CPolig> PolUnion(const CPolig& altro) const { return PolIntersection(altro); }

    bool operator==(const CPolig&) const = default;

private:
    double signedAreaClosed() const;
};

// The rule of CPolig::PntInside (without islands) for a ring of points
// stored closed (last point = first): CPolig::kBordo within 1e-7 m of an
// edge, then the half-open crossing rule.
std::uint8_t PntInsideAnello(const std::vector<TPunti>& anello, double x, double y);

} // namespace velkor
