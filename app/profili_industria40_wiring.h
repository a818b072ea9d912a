// The Industry 4.0 implement profiles in the program: tractor box, piston
// board, rotary tiller, planter, fruit-picking platform, balers and grape
// harvesters, made at the step "Industria40" after the board layer and the
// implement box, and put into the published device set; the group's start
// order and two-step stop reach them through their slots.
//
// What the rest of the program reads of them goes through the set too
// (serviziDispositivi()): the fruit picker's points-per-kilo editor (code
// 6121 and the window timer), its cart cells, the planter's flags.
#pragma once

#include <optional>

namespace velkor {

struct TApp;
struct ServiziProgramma;
class TIndRaccogliFrutta;
class TIndPiantatrice;
class TIndRotopressa;
struct CelleRaccogliFrutta;

void CreaProfiliIndustria40(TApp& a, ServiziProgramma& s);
void LiberaProfiliIndustria40(ServiziProgramma& s);

// The published profiles (nullptr without one).
TIndRaccogliFrutta* RaccogliFruttaProgramma();
TIndPiantatrice* PiantatriceProgramma();
TIndRotopressa* RotopressaProgramma();
// The planter / fruit picker runs.
bool PiantatriceAttivaProgramma();
bool RaccogliFruttaAttivaProgramma();
// Code 6121: the fruit picker's editor is asked for.
void RichiediPuntiSuKiliProgramma();
// The window timer's three hooks: the request (taken once while the fruit
// picker runs), the current tool's points per kilo, and the edited value.
bool PrendiRichiestaPuntiSuKiliProgramma();
double LeggiPuntiSuKiliProgramma(TApp& a);
void ScriviPuntiSuKiliProgramma(TApp& a, double v);
// The fruit picker's cart as the information cells show it.
std::optional<CelleRaccogliFrutta> CelleRaccogliFruttaProgramma();

} // namespace velkor
