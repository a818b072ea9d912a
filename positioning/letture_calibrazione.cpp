#include "positioning/letture_calibrazione.h"

#include "core/traduzioni.h"

namespace velkor {

namespace {

struct Testo {
    std::string_view Codice;
    std::string_view Inglese;
};

constexpr Testo kTesti[] = {
    {"StrInclinometer", "Inclinometer"},
    {"StrPort", "Port"},
    {"StrCenterBubble", "Center the bubble"},
    {"StrBubbleManager", "Bubble Manager"},
    {"StrHorizontalFloor", "Move on horizontal floor"},
    {"StrInclination", "Inclination"},
    {"StrNoDataDetected", "No Device data detected"},
    {"StrReverse", "Reverse"},
    {"StrCalibration", "Calibration"},
};

} // namespace

void InclinometriRegistraTesti()
{
    for (const Testo& t : kTesti)
        Trad_AddVoice(t.Codice, t.Inglese);
}

std::string TestoInclinometri(std::string_view codice)
{
    std::string t = Trad_Fai(codice);
    if (!t.empty())
        return t;
    for (const Testo& x : kTesti)
        if (x.Codice == codice)
            return std::string(x.Inglese);
    return std::string(codice);
}

std::string TitoloCalibrazione(bool qualcheAsseValido)
{
    return qualcheAsseValido
               ? TestoInclinometri("StrBubbleManager") + " - " + TestoInclinometri("StrHorizontalFloor")
               : TestoInclinometri("StrInclination") + ": " + TestoInclinometri("StrNoDataDetected");
}

} // namespace velkor
