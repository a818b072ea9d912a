// The plan of a pile-row job (modes 6 and 8): parallel rows and, along each
// row, the planned piles, laid from points A and B either as a fixed number
// of rows each side with a fixed number of piles per field, or as all rows
// that fit between the two head lines T1 and T2 recorded before A and B.
// The rows are passes of the job (TWork::LFile), the piles its LstPPali.
//
// The plan is laid aside and put into the job whole: piles sorted by their
// distance from A (a stable sort, so equal distances keep their order),
// left rows before the reference pass, right rows after it. A row or pile
// spacing below 1 cm, or a plan beyond the caps below, is refused before
// anything is laid.
//
// The head-line polygon is T1 start, T1 end, T2 start, T2 end; a T2 recorded
// in the same sense as T1 would make it cross itself, so T2 is turned round
// first (and kept so in the job's head-line points). The cut is parametric: an edge parallel to an axis cuts like any
// other, an edge parallel to the row never.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/lavoro.h"

namespace velkor {

class CElemVK;
class Impostazioni;
struct StatoPiantaPali;

inline constexpr double kSpaziaturaMinimaPali = 0.01;     // m, rows and piles
inline constexpr std::size_t kFileMassimePiano = 20000;   // rows (fields count one each)
inline constexpr std::size_t kPaliMassimiPiano = 2000000; // piles

struct ParametriPianoPali {
    int Testata = -1;        // VKPiantaPaliTestata
    int QuotaPali = -1;      // VKPiantaPaliQuotaPali
    std::int32_t NumCampi = 1; // VKPiantaPaliNumCampi (0 or 1: one field)
    double DistCampi = 0.0;  // VKPiantaPaliDistCampi
    double DistFile = 2.0;
    double DistPali = 3.0;
    std::int32_t FileSx = 50;
    std::int32_t FileDx = 50;
    std::int32_t PaliAv = 50;
    std::int32_t PaliIn = 50;
};

ParametriPianoPali ParametriPianoPaliDa(const Impostazioni& imp, const StatoPiantaPali& stato);

enum class EsitoPianoPali { Fatto, SpaziaturaNonValida, TroppoGrande };

// The operator's message for a refused plan (empty when laid).
std::string_view MessaggioPianoPali(EsitoPianoPali e);

struct PuntoTestata {
    double E = 0.0;
    double N = 0.0;
    bool operator==(const PuntoTestata&) const = default;
};

// The head-line polygon from the job's four points, T2 turned round when
// the polygon would cross itself.
std::vector<PuntoTestata> PoligonoTestate(const std::array<std::array<double, 2>, 4>& punti);

// The segment p1-p2 extended to both sides of p1 by the diagonal of the
// polygon's bounding box, along p1 -> p2.
void Trova2Estremi(const std::vector<PuntoTestata>& pol, PuntoTestata& p1, PuntoTestata& p2);
// The first two crossings, in edge order, of the line through p1 and p2
// with the polygon's edges (each edge half-open at its end); false with
// fewer than two.
bool Aggiusta2Estremi(const std::vector<PuntoTestata>& pol, PuntoTestata& p1, PuntoTestata& p2);

// Lays the piles of one segment (s1 -> s2 every Lung, clip box p1-p2) into
// `pali` unsorted with their DistAP from A; PointCode is the row's running
// count. Piles number PointCode + j + 1.
void SalvaCerchio(std::vector<EntPPali>& pali, std::int32_t Fila, std::int32_t& PointCode, PuntoTestata p1,
                  PuntoTestata p2, PuntoTestata s1, PuntoTestata s2, double Lung, double Disl, double Quota,
                  const TPunti& A);

// Lays the rows and piles of the job from A, B, the head lines and `p`
// (the reference pass already in LFile).
EsitoPianoPali VKModPiantaPaliCreaFileNuove(TWork& w, const ParametriPianoPali& p);

// The offset step.
struct ParametriOffsetPali {
    double OffSetLarg = 0.0;     // the operator's offset, m
    double DirCorrente = 0.0;    // heading, radians
    double EstLav = 0.0;
    double NordLav = 0.0;
    bool OffsetPaliDX = false;   // sideways (true) or along the rows
    std::int32_t OffsetColloc = 0; // placement: 0 sideways, 1 along, 2 both, else none
};
// Applies (Anteprima false) or previews the shift of the plan; the preview
// objects ("OFFSET" rows, "OFFPNT" piles within 10 m) go to `oggetti`.
void VKModPiantaPaliRicalcolaFile(TWork& w, bool Anteprima, const ParametriOffsetPali& p, CElemVK* oggetti);
// The preview alone (the job read only).
void AnteprimaOffsetPali(const TWork& w, const ParametriOffsetPali& p, CElemVK* oggetti);

} // namespace velkor
