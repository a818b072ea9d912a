// The trial-plot grid: pass separators parallel to A-B (Blocchi, left to
// right, two neighbours enclose one machine pass) and plot separators across
// it (Parcelle, along A->B, two neighbours enclose one row of plots), laid
// from the job's A-B line and the implement's layout (TDspPandrelDev); the
// guidance passes it gives, the queries that place the machine in it, and
// its lines in the job file's [PANDREL] section.
//
// Pure geometry over plane metres; the seeder (devices/pandrel.h) keeps it
// behind its own lock.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_pandrel.h"

namespace velkor {

// Pass indices a plot separator can remember as served (FileFatte).
inline constexpr int kFileFattePandrel = 4096;

struct SeparatorePandrel {
    double Est1 = 0.0, Nord1 = 0.0, Est2 = 0.0, Nord2 = 0.0;
    // Entry k: the seeder reached this separator on the job's pass k.
    std::bitset<kFileFattePandrel> FileFatte;
    // Entry k: the board took the pulse given there (never saved).
    std::bitset<kFileFattePandrel> ImpulsoConsegnato;
};

// One guidance pass of the grid, between two neighbouring pass separators.
struct PassataPandrel {
    std::int32_t Num = 0;
    bool Fatta = false;
    double AEst = 0.0, ANord = 0.0, BEst = 0.0, BNord = 0.0;
};

// Sum of length x count over a layout list (the group's width or length).
double SommaPandrel(const std::vector<RPandrelFile>& lista);

// The label of pass pair i (from 1): 1 "A" ... 26 "Z", 27 "AA", 703 "AAA";
// empty below 1.
std::string EtichettaPandrel(std::int64_t i);

class GrigliaPandrel {
public:
    std::vector<SeparatorePandrel> Blocchi;
    std::vector<SeparatorePandrel> Parcelle;

    // Lays the grid from A (ax, ay) towards B with the layout `dev`; every
    // served flag is cleared.
    void Nuova(const TDspPandrelDev& dev, double ax, double ay, double bx, double by);
    // The guidance passes between neighbouring pass separators: the pass
    // holding A-B is the reference pass (-100000, done), the others count
    // from it.
    std::vector<PassataPandrel> Passate(const TDspPandrelDev& dev) const;
    // Every separator moved by (dx, dy).
    void Sposta(double dx, double dy);

    // The width of the pass the point stands in (the two separators with the
    // smallest summed distance, the later pair on ties); none with fewer than
    // two pass separators.
    std::optional<double> LarghezzaPassata(double x, double y) const;
    // The nearest plot separator (-1 without any; the later one on ties).
    int SeparatoreParcelleVicino(double x, double y) const;
    // The plot row the point stands in (from 1); 0 with fewer than two plot
    // separators.
    int Parcella(double x, double y) const;
    // The pass the point stands in as its label; empty with fewer than two
    // pass separators.
    std::string Blocco(double x, double y) const;
    // From (x, y) along heading `d` (mathematical radians) to the nearest
    // plot separator ahead (within a right angle of the heading); 1.7e308
    // when none lies ahead.
    double DistanzaParcellaSuccessiva(double x, double y, double d) const;
    // Served flags over every plot separator.
    int CelleFatte() const;
    // Marks pass index `v` served at plot separator `o`; false (nothing
    // written) when either lies outside the grid or the flags.
    bool SegnaFatta(int o, int v);

    // The section body: BLOCCOn, then PARCELLAn with PARCELLAn_OK.
    std::vector<std::string> Salva() const;
    // One key and value of the section, in the order written.
    void Carica(std::string_view voce, std::string_view valore);
};

} // namespace velkor
