#include "positioning/ricevitore.h"

#include "core/attrezzo.h"
#include "core/gnss_state.h"
#include "core/stringhe.h"

namespace velkor {

namespace {

bool has(std::string_view text, std::string_view word)
{
    return text.find(word) != std::string_view::npos;
}

} // namespace

int FamigliaRicevitore(std::string_view Modello)
{
    if (has(Modello, "OEM") || has(Modello, "M6XV") || has(Modello, "L6") || has(Modello, "COM"))
        return 1;
    if (has(Modello, "UB"))
        return 2;
    if (has(Modello, "SSII"))
        return 3;
    if (has(Modello, "MB2"))
        return 4;
    return 0;
}

RicevitoreCorrente RicevitoreCorrente::Da(std::string_view modelView, std::int32_t frequenza,
                                          std::string_view modello, std::string_view capacity)
{
    RicevitoreCorrente r;
    r.ModelView = Upper(modelView);
    r.GPSFrequency = frequenza;
    r.Modello = std::string(modello);
    r.Capacity = std::string(capacity);
    return r;
}

RicevitoreCorrente RicevitoreCorrente::Leggi(const TAttrezzo& attrezzo, const GnssState& gnss)
{
    std::string view;
    std::int32_t freq = 1;
    if (const auto corrente = attrezzo.Corrente()) {
        view = corrente->GPSModelView;
        freq = corrente->GPSFrequency;
    }
    return gnss.Leggi([&](const GnssRecords& r) {
        return Da(view, freq, r.Strumento.Tipo_HwSw.Modello, r.Strumento.Tipo_HwSw.Capacity);
    });
}

bool RicevitoreCorrente::contiene(std::string_view parola) const { return has(ModelView, parola); }

bool RicevitoreCorrente::CurrentGPS_B_Unicore() const { return contiene("B UNICORE"); }
bool RicevitoreCorrente::CurrentGPS_M_Unicore() const { return contiene("M UNICORE"); }
bool RicevitoreCorrente::CurrentGPS_C_ComNav() const { return contiene("C COMNAV"); }
bool RicevitoreCorrente::CurrentGPS_B_ComNav() const { return contiene("B COMNAV"); }
bool RicevitoreCorrente::CurrentGPS_T_ComNav() const { return contiene("T COMNAV"); }
bool RicevitoreCorrente::CurrentGPS_D_Novatel() const { return contiene("D NOVATEL"); }
bool RicevitoreCorrente::CurrentGPS_E_Antenna() const { return contiene("E ANTENNA"); }
bool RicevitoreCorrente::CurrentGPSUblox() const { return contiene("UBLOX"); }
bool RicevitoreCorrente::CurrentGPSIsRTK() const { return contiene("RTK"); }
bool RicevitoreCorrente::CurrentGPSUsePreciseDir() const { return contiene("DOUBLE"); }
bool RicevitoreCorrente::CurrentGPSNoComm() const { return CurrentGPS_T_ComNav() || CurrentGPSUblox(); }

int RicevitoreCorrente::CurrentGPSFrequency() const { return GPSFrequency < 2 ? 1 : GPSFrequency; }

int RicevitoreCorrente::CurrentGPSReceiver() const { return FamigliaRicevitore(Modello); }

int RicevitoreCorrente::CurrentGPSOutputFreq() const
{
    // Later rules overwrite earlier ones.
    int f = 1;
    if (has(Modello, "OEMV1")) {
        f = 5;
        if (Capacity == "L1GT" || Capacity == "L1T")
            f = 1;
        if (Capacity == "L1GK")
            f = 20;
    }
    if (has(Modello, "K528"))
        f = 10;
    if (has(Modello, "OEM615") || has(Modello, "OEM617")) {
        // The 8th character of Capacity; a shorter text has none.
        const char c = Capacity.size() >= 8 ? Capacity[7] : '\0';
        if (c == 'T')
            f = (CurrentGPS_D_Novatel() && !CurrentGPSUsePreciseDir()) ? 5 : 20;
        else if (c == '5')
            f = 5;
    }
    if (has(Modello, "M6XV") && Capacity == "M6XV10")
        f = 10;
    if (has(Modello, "UB351") || has(Modello, "UB370") || has(Modello, "UB282"))
        f = (CurrentGPS_B_Unicore() && !CurrentGPSUsePreciseDir()) ? 5 : 10;
    return f;
}

std::uint32_t RicevitoreCorrente::RicevitoreTipoRMS(double RmsH) const
{
    const bool dueAntenne = CurrentGPSUsePreciseDir() && !CurrentGPS_E_Antenna();
    const double t1 = dueAntenne ? 0.07 : 5.0;
    const double t2 = dueAntenne ? 0.15 : 8.0;
    if (RmsH > t2)
        return 0x0000FF;
    if (RmsH > t1)
        return 0x000080;
    return 0xFFFFFF;
}

} // namespace velkor
