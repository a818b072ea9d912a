// The passes of the open job drawn north up, one routine per guidance
// mode, each handing every pass to the row numbers (display/numeri_fila.h).
//
// Fatte = 1 draws the passes that are done, DaFare = 1 the passes still to
// do. The straight AB routine (also used for every mode without its own)
// draws each pass to do as the line PT1-PT2 in the foreground colour and
// numbers every pass, done or not. The curved AB routine draws the passes'
// polylines (done ones grey), numbered where they cross the view's edges,
// or in the concentric-circles sub-mode the circles around the job's
// centre. The routines of the modes that the terminal does not have yet
// keep their place in the scene and draw nothing.
//
// The job is read under the frame's shared lock; nothing is written and
// nothing is kept between frames.
#pragma once

#include "display/draw_surface.h"
#include "display/scena_mappa.h"

namespace velkor {

// Opacity of a pass still to do, and of a done pass where one is drawn.
inline constexpr int kAlphaPassaDaFare = 250;
inline constexpr int kAlphaPassaFatta = 100;
// The grey of done passes and their numbers.
inline constexpr std::uint32_t kGrigioPassaFatta = 0x808080;
// The concentric-circles sub-mode of the curved AB mode.
inline constexpr int kSubModalitaCerchiDisegno = 12;

void VKModPTABDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare);
void VKModPiantaPaliDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare);
void VKModAutocadDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare);
void VKModDrittoContDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare);
void VKModFreeContDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare);
void VKModCurvABDisegnaFile(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare);
// Every pass with at least two projected points as its polyline: done
// passes grey (drawn when Fatte = 1), the others in the foreground colour
// (drawn when DaFare = 1); each segment numbered at the view's edges.
void DisegnaFilePolilinee(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare);

// The routine of the context's mode (Membro).
void DisegnaFileNord(DrawSurface& s, const ContestoScena& c, int Fatte, int DaFare);

} // namespace velkor
