#include "positioning/stereo70.h"

#include "platform/clock.h"
#include "platform/file_system.h"
#include "positioning/oblique_stereographic.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <system_error>

namespace velkor {

namespace {

constexpr std::size_t kHeaderBytes = 48;
constexpr double kNoData = 999.0;
// The real grids are a few megabytes; anything far larger is not a grid.
constexpr std::uintmax_t kMaxGridBytes = 256u * 1024u * 1024u;

bool isNoData(double v)
{
    return !std::isfinite(v) || std::nearbyint(v) == kNoData;
}

} // namespace

// ---------------------------------------------------------------------------
// Grid file

DatumStatus GrigliaCorrezione::Leggi(std::string bytes, int valoriPerNodo, GrigliaCorrezione& out)
{
    if (valoriPerNodo != 1 && valoriPerNodo != 2)
        return DatumStatus::GridInvalid;
    if (bytes.size() < kHeaderBytes)
        return DatumStatus::GridInvalid;

    double header[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const auto v = TClassStereo70::EstraiReal(bytes, 8 * i, 8);
        if (!v || !std::isfinite(*v))
            return DatumStatus::GridInvalid;
        header[i] = *v;
    }
    const double minE = header[0], maxE = header[1], minN = header[2], maxN = header[3];
    const double stepE = header[4], stepN = header[5];
    if (!(stepE > 0.0) || !(stepN > 0.0) || !(maxE > minE) || !(maxN > minN))
        return DatumStatus::GridInvalid;

    // Column and row counts, bounded by what the file could hold before they
    // become integers, so a wild header cannot overflow the size check.
    const double nodesInFile = static_cast<double>(bytes.size() - kHeaderBytes) / 8.0;
    const double cols = std::nearbyint((maxE - minE) / stepE + 1.0);
    const double rows = std::nearbyint((maxN - minN) / stepN + 1.0);
    if (!std::isfinite(cols) || !std::isfinite(rows) || cols < 4.0 || rows < 4.0 ||
        cols > nodesInFile || rows > nodesInFile)
        return DatumStatus::GridInvalid;
    const auto nrjX = static_cast<std::size_t>(cols);
    const auto nrjY = static_cast<std::size_t>(rows);
    // nrjX * nrjY nodes of 8 * V bytes must fit after the header; divided
    // rather than multiplied so no product can overflow.
    const std::size_t nodeBytes = 8 * static_cast<std::size_t>(valoriPerNodo);
    if (nrjY > (bytes.size() - kHeaderBytes) / nodeBytes / nrjX)
        return DatumStatus::GridInvalid;

    out.bytes = std::move(bytes);
    out.MinE = minE;
    out.MaxE = maxE;
    out.MinN = minN;
    out.MaxN = maxN;
    out.StepE = stepE;
    out.StepN = stepN;
    out.NrjX = nrjX;
    out.NrjY = nrjY;
    out.valori = valoriPerNodo;
    return DatumStatus::Ok;
}

DatumStatus GrigliaCorrezione::Interpola(double e, double n, std::array<double, 2>& valoriOut) const
{
    if (!std::isfinite(e) || !std::isfinite(n))
        return DatumStatus::InvalidInput;
    // Less than one step inside the border counts as outside: the window
    // needs a node on each side of the cell.
    if (!(e > MinE + StepE && e < MaxE - StepE && n > MinN + StepN && n < MaxN - StepN))
        return DatumStatus::OutsideGrid;

    const double colF = std::nearbyint((e - MinE) / StepE);
    const double rowF = std::nearbyint((n - MinN) / StepN);
    // The window runs from one node before to two nodes after the nearest
    // one; near the eastern or northern border it would reach past the last
    // column (into the next row) or past the last row (past the file).
    if (colF < 1.0 || rowF < 1.0 || colF + 2.0 > static_cast<double>(NrjX - 1) ||
        rowF + 2.0 > static_cast<double>(NrjY - 1))
        return DatumStatus::OutsideGrid;
    const auto col = static_cast<std::size_t>(colF);
    const auto row = static_cast<std::size_t>(rowF);
    const double x = (e - (MinE + colF * StepE)) / StepE;
    const double y = (n - (MinN + rowF * StepN)) / StepN;

    std::array<std::array<double, 16>, 2> window{};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            const std::size_t node = (row - 1 + r) * NrjX + (col - 1 + c);
            for (std::size_t v = 0; v < static_cast<std::size_t>(valori); ++v) {
                const std::size_t offset = kHeaderBytes + 8 * (static_cast<std::size_t>(valori) * node + v);
                const auto value = TClassStereo70::EstraiReal(bytes, offset, 8);
                if (!value)
                    return DatumStatus::GridInvalid;
                if (isNoData(*value))
                    return DatumStatus::GridNoData;
                window[v][r * 4 + c] = *value;
            }
        }
    }
    valoriOut = {0.0, 0.0};
    for (std::size_t v = 0; v < static_cast<std::size_t>(valori); ++v) {
        valoriOut[v] = TClassStereo70::Interpolation(x, y, window[v]);
        // Nodes near the largest doubles (a corrupt file) overflow the
        // interpolation: no correction, rather than an infinite one.
        if (!std::isfinite(valoriOut[v]))
            return DatumStatus::GridInvalid;
    }
    return DatumStatus::Ok;
}

// ---------------------------------------------------------------------------
// Loading

struct TClassStereo70::Slot {
    Slot(std::string_view name, int values) : fileName(name), valori(values) {}

    const std::string_view fileName;
    const int valori;
    // Set once, when the grid is loaded; read without a lock afterwards.
    std::atomic<const GrigliaCorrezione*> pronta{nullptr};

    std::mutex mutex; // guards the fields below
    std::unique_ptr<GrigliaCorrezione> griglia;
    bool cercata = false;
    platform::Tick ultimaRicerca = 0;
    DatumStatus ultimoEsito = DatumStatus::GridMissing;
};

TClassStereo70::TClassStereo70(std::filesystem::path dirSupport, const platform::Clock* clock)
    : dirSupport_(std::move(dirSupport)),
      clock_(clock),
      FBEN_(std::make_unique<Slot>(FileGrigliaPiana, 2)),
      FBQ_(std::make_unique<Slot>(FileGrigliaQuota, 1))
{
}

TClassStereo70::~TClassStereo70() = default;

DatumStatus TClassStereo70::carica(Slot& slot) const
{
    const auto path = platform::findFileIgnoringCase(dirSupport_, slot.fileName);
    if (!path)
        return DatumStatus::GridMissing;
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    if (ec)
        return DatumStatus::GridMissing;
    if (size > kMaxGridBytes)
        return DatumStatus::GridInvalid;
    auto bytes = platform::readFileBytes(*path);
    if (!bytes)
        return DatumStatus::GridInvalid;
    auto grid = std::make_unique<GrigliaCorrezione>();
    const DatumStatus status = GrigliaCorrezione::Leggi(std::move(*bytes), slot.valori, *grid);
    if (status != DatumStatus::Ok)
        return status;
    slot.griglia = std::move(grid);
    slot.pronta.store(slot.griglia.get(), std::memory_order_release);
    return DatumStatus::Ok;
}

DatumStatus TClassStereo70::griglia(Slot& slot, const GrigliaCorrezione*& out) const
{
    out = slot.pronta.load(std::memory_order_acquire);
    if (out != nullptr)
        return DatumStatus::Ok;

    std::lock_guard lock(slot.mutex);
    out = slot.pronta.load(std::memory_order_acquire);
    if (out != nullptr)
        return DatumStatus::Ok;
    const platform::Clock& clock = clock_ != nullptr ? *clock_ : platform::systemClock();
    const platform::Tick now = clock.now();
    // Looking for the file on every fix would hit the disk tens of times a
    // second while it is missing.
    if (!slot.cercata || platform::ticksBetween(slot.ultimaRicerca, now) >= IntervalloRicercaMs) {
        slot.cercata = true;
        slot.ultimaRicerca = now;
        slot.ultimoEsito = carica(slot);
        out = slot.pronta.load(std::memory_order_acquire);
    }
    return out != nullptr ? DatumStatus::Ok : slot.ultimoEsito;
}

DatumStatus TClassStereo70::ImpostaGriglia() const
{
    const GrigliaCorrezione* plane = nullptr;
    const GrigliaCorrezione* height = nullptr;
    const DatumStatus planeStatus = griglia(*FBEN_, plane);
    const DatumStatus heightStatus = griglia(*FBQ_, height);
    return planeStatus != DatumStatus::Ok ? planeStatus : heightStatus;
}

// ---------------------------------------------------------------------------
// Parameters and projection

std::optional<TClassProiezione> TClassStereo70::ImpostaProiezione(int zona)
{
    if (zona != 0)
        return std::nullopt;
    return ProiezioneStereo70;
}

std::optional<TClassScala> TClassStereo70::ImpostaScala(int zona, bool inverti)
{
    if (zona != 0)
        return std::nullopt;
    const TClassScala& s = ScalaStereo70;
    return TClassScala::Imposta(inverti, s.Delta_X, s.Delta_Y, s.Delta_Z, s.Rotaz_X, s.Rotaz_Y,
                                s.Rotaz_Z, s.Stiram);
}

DatumStatus TClassStereo70::Geografiche2Piane(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                              double lat, double lon, double& est, double& nord)
{
    return obliqueStereographicForward(ellis, proi, lat, lon, est, nord);
}

DatumStatus TClassStereo70::Piane2Geografiche(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                              double est, double nord, double& lat, double& lon)
{
    return obliqueStereographicInverse(ellis, proi, est, nord, lat, lon);
}

// ---------------------------------------------------------------------------
// Corrections

DatumStatus TClassStereo70::TraslazGriglia(double& est, double& nord, double lat, double lon,
                                           double& quota, bool estNord) const
{
    if (estNord) {
        const GrigliaCorrezione* g = nullptr;
        DatumStatus status = griglia(*FBEN_, g);
        if (status != DatumStatus::Ok)
            return status;
        std::array<double, 2> shift{};
        status = g->Interpola(est, nord, shift);
        if (status != DatumStatus::Ok)
            return status;
        est += shift[0];
        nord += shift[1];
        return DatumStatus::Ok;
    }
    double zeta = 0.0;
    const DatumStatus status = Quasigeoide(lat, lon, zeta);
    if (status != DatumStatus::Ok)
        return status;
    quota -= zeta;
    return DatumStatus::Ok;
}

DatumStatus TClassStereo70::Quasigeoide(double lat, double lon, double& zeta) const
{
    const GrigliaCorrezione* g = nullptr;
    DatumStatus status = griglia(*FBQ_, g);
    if (status != DatumStatus::Ok)
        return status;
    std::array<double, 2> value{};
    status = g->Interpola(lon / GradiInRadianti, lat / GradiInRadianti, value);
    if (status != DatumStatus::Ok)
        return status;
    zeta = value[0];
    return DatumStatus::Ok;
}

DatumStatus TClassStereo70::TraslazGrigliaInversa(double& est, double& nord) const
{
    const GrigliaCorrezione* g = nullptr;
    const DatumStatus loaded = griglia(*FBEN_, g);
    if (loaded != DatumStatus::Ok)
        return loaded;
    // The shifts are metres over steps of kilometres, so each round shrinks
    // the error by several orders of magnitude; two or three rounds settle.
    double e = est;
    double n = nord;
    for (int round = 0; round < 20; ++round) {
        std::array<double, 2> shift{};
        const DatumStatus status = g->Interpola(e, n, shift);
        if (status != DatumStatus::Ok)
            return status;
        const double nextE = est - shift[0];
        const double nextN = nord - shift[1];
        const double change = std::fmax(std::fabs(nextE - e), std::fabs(nextN - n));
        e = nextE;
        n = nextN;
        if (change < 1e-7) {
            est = e;
            nord = n;
            return DatumStatus::Ok;
        }
    }
    return DatumStatus::InvalidInput;
}

// ---------------------------------------------------------------------------
// Bicubic interpolation and value decoding

double TClassStereo70::Interpolation(double x, double y, const std::array<double, 16>& window)
{
    const auto w = [&window](int r, int c) { return window[static_cast<std::size_t>(r * 4 + c)]; };

    // Corner (i, j) is window node (row 1 + j, column 1 + i).
    double f[2][2], fx[2][2], fy[2][2], fxy[2][2];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const int r = 1 + j;
            const int c = 1 + i;
            f[i][j] = w(r, c);
            // One-sided differences pointing into the cell, so each uses the
            // window's nodes only.
            fx[i][j] = i == 0 ? (-3.0 * w(r, 1) + 4.0 * w(r, 2) - w(r, 3)) / 2.0
                              : (3.0 * w(r, 2) - 4.0 * w(r, 1) + w(r, 0)) / 2.0;
            fy[i][j] = j == 0 ? (-3.0 * w(1, c) + 4.0 * w(2, c) - w(3, c)) / 2.0
                              : (3.0 * w(2, c) - 4.0 * w(1, c) + w(0, c)) / 2.0;
            fxy[i][j] = (w(r + 1, c + 1) - w(r - 1, c + 1) - w(r + 1, c - 1) + w(r - 1, c - 1)) / 4.0;
        }
    }

    // Coefficients a[i][j] of x^i y^j: M * F * M^T with the cubic Hermite
    // matrix M.
    constexpr double M[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, -2, -1}, {2, -2, 1, 1}};
    const double F[4][4] = {
        {f[0][0], f[0][1], fy[0][0], fy[0][1]},
        {f[1][0], f[1][1], fy[1][0], fy[1][1]},
        {fx[0][0], fx[0][1], fxy[0][0], fxy[0][1]},
        {fx[1][0], fx[1][1], fxy[1][0], fxy[1][1]},
    };
    double MF[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                MF[i][j] += M[i][k] * F[k][j];
    double a[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                a[i][j] += MF[i][k] * M[j][k];

    const double xp[4] = {1.0, x, x * x, x * x * x};
    const double yp[4] = {1.0, y, y * y, y * y * y};
    double sum = 0.0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            sum += a[i][j] * xp[i] * yp[j];
    return sum;
}

std::optional<double> TClassStereo70::EstraiReal(std::string_view bytes, std::size_t offset, std::size_t length)
{
    if (length != 8 && length != 4)
        return std::nullopt;
    if (offset > bytes.size() || bytes.size() - offset < length)
        return std::nullopt;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < length; ++i)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    if (length == 8)
        return std::bit_cast<double>(bits);
    return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
}

} // namespace velkor
