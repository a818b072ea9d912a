// Small program-wide values derived from the settings and the GNSS state:
// the hook distance and unhook angle, how far passes are extended beyond
// their ends, the receiver's horizontal precision, the state of the
// area-percentage limit, the panel type of the section display, and the
// offline warning after a new job.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/colori_vista.h"

namespace velkor {

class Impostazioni;
class MessaggioInquadratoBox;
struct ProgramState;
struct TPrecisione;

struct ValoriDerivati {
    std::atomic<double> PrecDistAggancio{1.0};  // hook distance, metres
    std::atomic<double> PrecAngStacco{0.7853981633974483};  // unhook angle, radians (45 degrees)
};

// The program's derived values.
ValoriDerivati& valoriDerivati();

// PrecDistAggancio := FVal(PrecDistAggancioStr): a text that is not a
// number gives 0.
void VKCalcolaPrecDistAggancio(const Impostazioni& settings, ValoriDerivati& valori = valoriDerivati());
// PrecAngStacco := FVal(PrecAngStaccoStr) degrees in radians.
void VKCalcolaPrecAngStacco(const Impostazioni& settings, ValoriDerivati& valori = valoriDerivati());

// Metres by which straight passes are drawn and searched beyond their ends:
// 1000, or 0 for a job of the DXF mode or while the trial-plot seeder runs.
int DimFileProlunga(bool modalitaDXFAttiva, bool seminatriceParcelleAttiva);

// The receiver's horizontal precision: sqrt(RMSLat^2 + RMSLon^2), metres.
double PrecPtDistGPS(const TPrecisione& precisione);

// The job as the area-percentage limit sees it.
struct LavoroLimite {
    int Fase = 0;
    bool FreeSenzaCont = false;
};

// UseLimitPercArea: 1 the limit acts now, -1 it is set but waits for its
// phase, 0 it does not apply.
int UseLimitPercArea(int LimitPercArea, int VKModalita, const std::optional<LavoroLimite>& lavoro,
                     bool FaiCont_Free);

// CheckTipoPannelloDistrib: [LOOK] SectPnlType (default 2) into
// TipoPannelloDistribuzione.
void CheckTipoPannelloDistrib(const std::filesystem::path& fileIni, ProgramState& state);

// The four Italian lines of the offline warning, joined by CR LF (never
// translated).
extern const char* const kTestoOffline;

// VKControlloConnessioneAssente: only with an Industry 4.0 box active. The
// server connection is tried (`connetti`, which must bound its own time:
// a few seconds, never the watchdog's ten) and the framed message posted:
// empty when the connection succeeded, the offline warning otherwise; 20 s,
// warning style, centred, in the palette's white/black.
void VKControlloConnessioneAssente(bool industria40Attivo, const std::function<bool()>& connetti,
                                   const ColoriVista& colori, MessaggioInquadratoBox& messaggio);

} // namespace velkor
