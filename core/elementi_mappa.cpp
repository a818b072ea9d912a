/*
 * Keeps the map's areas, passes, objects and polygon vertices in one set of lists behind a
 * reader-writer lock. AddObj, AddObjPoint and AddObjLine fill a record before locking and pass it
 * to AddObjRecord, which appends it. Each change holds the lock exclusively for its own duration,
 * so a delete followed by an add is two steps that a reader can see between; Modifica joins them.
 * The lock is not recursive, so these methods must not be called from inside Leggi or Modifica.
 */
#include "core/elementi_mappa.h"

#include <algorithm>

#include "core/funzioni_math.h"

namespace velkor {

void CElemVK::Empty(bool Aree, bool PassFile, bool Oggetti, bool Polygon)
{
    std::unique_lock lock(m_);
    if (Aree) {
        l_.LAree.clear();
        // Restarts numbering together with the list, so the next area added becomes number 1.
        l_.NomeMaxArea = 0;
    }
    if (PassFile)
        l_.LFile.clear();
    if (Oggetti)
        l_.LOgg.clear();
    if (Polygon)
        l_.LPolygon.clear();
}

void CElemVK::AddArea(RArea area)
{
    if (!area.IsActive)
        return;
    std::unique_lock lock(m_);
    // Any number the caller set is overwritten. Raising the counter under the same lock as the
    // append keeps numbers in list order.
    area.NArea = ++l_.NomeMaxArea;
    area.Trasp = 0;
    l_.LAree.push_back(std::move(area));
}

void CElemVK::AddObj(std::string_view Tipo, double X1, double Y1, double Z1, double Dir1, double DimX, double DimY,
                     double DistWarn, std::int32_t ColIn, std::int32_t ColOut, std::string_view Testo)
{
    ROgg o;
    o.Tipo = Tipo;
    o.Testo = Testo;
    o.X1 = X1;
    o.Y1 = Y1;
    o.Z1 = Z1;
    o.Dir1 = Dir1;
    o.DimX = DimX;
    o.DimY = DimY;
    o.DistWarn = DistWarn;
    o.ColIn = ColIn;
    o.ColOut = ColOut;
    o.Trasp = 255;
    AddObjRecord(std::move(o));
}

void CElemVK::AddObjPoint(std::string_view Tipo, double X1, double Y1, double Z1, double Spess, double DistWarn,
                          std::int32_t Colore, std::int32_t Trasp)
{
    ROgg o;
    o.Tipo = Tipo;
    o.X1 = X1;
    o.Y1 = Y1;
    o.Z1 = Z1;
    // A point has a single size, held in DimX; DimY stays 0 and both colours are the same.
    o.DimX = Spess;
    o.DistWarn = DistWarn;
    o.ColIn = Colore;
    o.ColOut = Colore;
    o.Trasp = Trasp;
    AddObjRecord(std::move(o));
}

void CElemVK::AddObjLine(std::string_view Tipo, double X1, double Y1, double Z1, double X2, double Y2, double Z2,
                         double Spess, double DistWarn, std::int32_t Colore, std::int32_t Trasp)
{
    ROgg o;
    o.Tipo = Tipo;
    o.X1 = X1;
    o.Y1 = Y1;
    o.Z1 = Z1;
    o.X2 = X2;
    o.Y2 = Y2;
    o.Z2 = Z2;
    o.DimX = Spess;
    o.DistWarn = DistWarn;
    o.ColIn = Colore;
    o.ColOut = Colore;
    o.Trasp = Trasp;
    AddObjRecord(std::move(o));
}

void CElemVK::AddObjRecord(ROgg obj)
{
    // The callers hold no lock when they arrive here; taking it earlier in them would block on
    // this line.
    std::unique_lock lock(m_);
    l_.LOgg.push_back(std::move(obj));
}

void CElemVK::DelAllObjsByType(std::string_view Tipo)
{
    std::unique_lock lock(m_);
    std::erase_if(l_.LOgg, [&](const ROgg& o) { return o.Tipo == Tipo; });
}

void CElemVK::DelAllObjsByTypeByText(std::string_view Tipo, std::string_view Testo)
{
    std::unique_lock lock(m_);
    std::erase_if(l_.LOgg, [&](const ROgg& o) { return o.Tipo == Tipo && o.Testo == Testo; });
}

void CElemVK::DelAllObjs()
{
    std::unique_lock lock(m_);
    l_.LOgg.clear();
}

void CElemVK::DelObjByCoord(std::string_view Tipo, double Est, double Nord)
{
    std::unique_lock lock(m_);
    for (auto it = l_.LOgg.rbegin(); it != l_.LOgg.rend(); ++it) {
        // Only the first point's plan position counts: height and a line's second end are ignored.
        // A distance of 0.0005 matches, exactly 0.001 does not.
        if (it->Tipo == Tipo && Distanza2D(it->X1, it->Y1, Est, Nord) < 0.001) {
            // A reverse iterator's base lies one element after it, so next(it).base() is the
            // matched record itself. The erase invalidates the iterators, hence the immediate
            // return.
            l_.LOgg.erase(std::next(it).base());
            return;
        }
    }
}

void CElemVK::AddPolygonPoint(std::int32_t N, double X, double Y, double Z, std::string_view T)
{
    std::unique_lock lock(m_);
    l_.LPolygon.push_back(RPolygon{N, X, Y, Z, std::string(T)});
}

void CElemVK::DelPolygonPoints()
{
    std::unique_lock lock(m_);
    l_.LPolygon.clear();
}

CElemVK::Liste CElemVK::Copia() const
{
    std::shared_lock lock(m_);
    // The copy is completed before the lock is released, so the caller gets a consistent snapshot
    // to use without locking.
    return l_;
}

} // namespace velkor
