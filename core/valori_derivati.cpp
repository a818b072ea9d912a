/*
 * Computes small values from settings, receiver data and job state, and posts the offline warning.
 * Two of them, the hook distance and the unhook angle, are stored in the shared ValoriDerivati and
 * keep their old value until their VKCalcola function runs again after a settings change. The
 * others are computed on each call from the arguments, or stored in the ProgramState passed in.
 */
#include "core/valori_derivati.h"

#include <cmath>
#include <numbers>

#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/messaggio_inquadrato.h"
#include "core/program_state.h"
#include "core/stringhe.h"
#include "core/strumento.h"

namespace velkor {

ValoriDerivati& valoriDerivati()
{
    static ValoriDerivati valori;
    return valori;
}

void VKCalcolaPrecDistAggancio(const Impostazioni& settings, ValoriDerivati& valori)
{
    valori.PrecDistAggancio.store(FVal(settings.PrecDistAggancioStr.get()));
}

void VKCalcolaPrecAngStacco(const Impostazioni& settings, ValoriDerivati& valori)
{
    // Stored in radians, so readers must not convert again: "90" gives about 1.5708.
    valori.PrecAngStacco.store(FVal(settings.PrecAngStaccoStr.get()) * std::numbers::pi / 180.0);
}

int DimFileProlunga(bool modalitaDXFAttiva, bool seminatriceParcelleAttiva)
{
    return modalitaDXFAttiva || seminatriceParcelleAttiva ? 0 : 1000;
}

double PrecPtDistGPS(const TPrecisione& p)
{
    // Errors of 3 and 4 give 5.
    return std::sqrt(p.RMSLat * p.RMSLat + p.RMSLon * p.RMSLon);
}

int UseLimitPercArea(int LimitPercArea, int VKModalita, const std::optional<LavoroLimite>& lavoro, bool FaiCont_Free)
{
    // Only 0 switches the limit off; the tests below look at mode and phase, not at its size.
    if (LimitPercArea == 0)
        return 0;
    if (VKModalita == 3)
        return lavoro && (lavoro->Fase == 3 || lavoro->Fase == 4) ? 1 : -1;
    if (VKModalita == 4) {
        if (!lavoro)
            return FaiCont_Free ? -1 : 0;
        // Tested before the phase, so such a job gives 0 even in phase 1 or 2.
        if (lavoro->FreeSenzaCont)
            return 0;
        return lavoro->Fase == 1 || lavoro->Fase == 2 ? 1 : -1;
    }
    return 0;
}

void CheckTipoPannelloDistrib(const std::filesystem::path& fileIni, ProgramState& state)
{
    IniFile ini;
    if (!ini.load(fileIni))
        ini.loadBytes({});
    state.TipoPannelloDistribuzione.store(ini.readInt("LOOK", "SectPnlType", 2));
}

// The accented letters are written as UTF-8 bytes. The space after each one also ends the hex
// escape, which would otherwise take in a following hex digit.
const char* const kTestoOffline =
    "Attenzione, si sta lavorando nella modalit\xC3\xA0 offline.\r\n"
    "Per permettere l'invio automatico dei lavori e delle informazioni su sensori\r\n"
    "e posizione geografica al server \xC3\xA8 necessario connettersi a internet.\r\n"
    "Ricordati di farlo sempre prima di iniziare la lavorazione!";

void VKControlloConnessioneAssente(bool industria40Attivo, const std::function<bool()>& connetti,
                                   const ColoriVista& colori, MessaggioInquadratoBox& messaggio)
{
    if (!industria40Attivo)
        return;
    bool connesso = false;
    try {
        // An empty `connetti` is not called and counts as no connection, so the warning appears.
        connesso = connetti && connetti();
    } catch (...) {
        // A failing connection attempt is an absent connection.
    }
    messaggio.VKMessageFont("ARIAL", 16, false);
    // Posted in both cases; when the connection succeeded the text is empty.
    messaggio.VKMessageRect(connesso ? "" : kTestoOffline, 0, 0, 20, 2, 255, true, true, false, colori.ColNeroBianco,
                            colori.ColBiancoNero);
}

} // namespace velkor
