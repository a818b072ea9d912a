/*
 * Turns a snapshot of the receiver state into rows of text and a polar satellite plot, and builds
 * the receiver commands that go with the page. DisegnaGPSInfoFV is the drawing entry: it writes
 * the title, takes the rows from RigheGPSInfo and draws the plot before or after them, so the
 * later one lies on top. The plot places a satellite by elevation and azimuth and takes its shape,
 * colours and label from SimboloSat. Rows, symbols and command lists are made by functions that
 * need no canvas or channel. The commands travel apart from the drawing, through the channel's
 * send queue.
 */
#include "display/pagina_gps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "display/testi_celle.h"

namespace velkor {

namespace {

using namespace celle;

constexpr std::uint32_t kVerdeScuro = 0x008000;

// An empty translation falls back to the English text, so a missing entry still leaves a readable
// word on the page.
std::string tradotto(std::string_view codice, std::string_view inglese)
{
    std::string t = Trad_Fai(codice);
    return t.empty() ? std::string(inglese) : t;
}

std::string fmtPaginaGps(const char* f, double v) { return Numero(f, v); }

std::string f3(double v) { return fmtPaginaGps("%15.3f", v); }

// Zone number and hemisphere, e.g. "UTM32N" for zone 32 at latitude 45. Latitude 0 counts as
// north.
std::string utm(const DatiPaginaGPS& d)
{
    const TStatoGPS& g = d.R.Strumento.StatoGPS;
    return "UTM" + std::to_string(g.Fuso) + (g.LatitSesDec >= 0.0 ? "N" : "S");
}

} // namespace

std::string TipoNav2LongStr(int NavValid)
{
    switch (NavValid) {
    case 0: return tradotto("StrNotValid", "Not valid");
    case 1: return "Fix";
    case 2: return "DGPS";
    case 3: return tradotto("StrUnknown", "Unknown");
    case 4: return "RTK Fixed";
    case 5: return "RTK Float";
    case 6: return "Dead Reck Mode";
    case 7: return "User Fix";
    case 8: return "Simulator Mode";
    case 9: return "SBAS";
    default: return "None data received";
    }
}

std::string TipoNav2Str(int NavValid)
{
    // Indexed directly by NavValid: the bounds test below must follow the table if an entry is
    // added or removed.
    static const char* const testi[] = {"NONE", "FIX", "DGPS", "???", "OK", "FLOAT", "DRM", "USER", "SIM", "SBAS"};
    if (NavValid < 0 || NavValid > 9)
        return {};
    return testi[NavValid];
}

std::string TipoDbl2Str(const THeadingRicevitore& AlignNov, const THeadingRicevitore& HeadingU)
{
    std::string t = "None";
    if (AlignNov.Attivo)
        t = AlignNov.Status;
    // Tested second so that HeadingU overwrites AlignNov when both are active.
    if (HeadingU.Attivo)
        t = HeadingU.Status;
    // Done after the choice, so the two fixed states read "OK" whichever solution they came from;
    // other states pass through unchanged.
    if (t == "NARROW_INT" || t == "L1_INT")
        t = "OK";
    return t;
}

// Splits the absolute value by taking the whole part and multiplying the rest by 60, twice. For
// -0.5: a = 0.5, d = 0, f = 30, m = 30, sec = 0, printed as -0° 30' 0.0000" because the minus is
// added separately.
std::string GradiMinutiSecondi(double gradi)
{
    // NaN and infinity have no degrees to split and show as "?".
    if (!std::isfinite(gradi))
        return "?";
    // The sign is carried apart: a value between -1 and 0 has 0 whole
    // degrees and would otherwise lose it.
    const bool negativo = gradi < 0.0;
    const double a = std::fabs(gradi);
    const double d = std::trunc(a);
    const double f = (a - d) * 60.0;
    const double m = std::trunc(f);
    const double sec = (f - m) * 60.0;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%.0f\xC2\xB0 %.0f' %6.4f\"", negativo ? "-" : "", d, m, sec);
    return buf;
}

// The commands come back in sending order and nothing is sent here; an unlisted family gives an
// empty list, so the caller queues nothing.
std::vector<std::string> ComandiRichiestaInfo(int famiglia, bool extendedMode)
{
    switch (famiglia) {
    case 1: {
        std::vector<std::string> v{"LOG VERSION", "LOG PSRDOP", "LOG SETIONOTYPE", "LOG PDPFILTER", "LOG PDPMODE"};
        // Inserted before the last command, so extended mode changes the middle of the sequence
        // and not its end.
        if (extendedMode)
            v.push_back("LOG PASSTOPASSMODE");
        v.push_back("LOG CNOUPDATE");
        return v;
    }
    case 2:
        return {"LOG VERSION", "LOG PSRDOP"};
    case 3: {
        std::vector<std::string> v{"$PMCAG,004,902", "$PMCAG,004,908", "$PMCAG,004,912", "$PMCAG,004,900"};
        // The same sentence set-up is sent three times. It differs from the one in
        // ComandiBloccaInfo in the GSV field (005 here, 000 there) and the RMC field (000 here,
        // 001 there), so the two strings have to be changed together.
        for (int i = 0; i < 3; ++i)
            v.push_back("$PMCAG,005,9.6,GGA,001,GSA,001,GSV,005,RMC,000");
        return v;
    }
    default:
        return {};
    }
}

std::vector<std::string> ComandiBloccaInfo(int famiglia)
{
    if (famiglia == 1 || famiglia == 2)
        return {"UNLOG GPGSV"};
    if (famiglia == 3)
        return std::vector<std::string>(3, "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001");
    return {};
}

void RichiestaInfoSpecialiFV(TZRCanalCom& GPS1, int famiglia, bool extendedMode)
{
    // The returned vector lives until the loop ends, so its strings can be moved into the queue
    // instead of copied. The list order becomes the queue order.
    for (std::string& c : ComandiRichiestaInfo(famiglia, extendedMode))
        GPS1.MsgToSend.Accoda(std::move(c));
}

void BloccaInfoSpecialiFV(TZRCanalCom& GPS1, int famiglia)
{
    for (std::string& c : ComandiBloccaInfo(famiglia))
        GPS1.MsgToSend.Accoda(std::move(c));
}

// Builds the rows from top to bottom; the drawing code gives each element one screen row, so a
// skipped condition closes the gap instead of leaving a blank line. Family, precise direction,
// extended mode and the base state decide which rows appear.
std::vector<std::string> RigheGPSInfo(const DatiPaginaGPS& d)
{
    const TStrumento& st = d.R.Strumento;
    const TStatoGPS& g = st.StatoGPS;
    const TPrecisione& p = st.Precisione;
    const TBaseInfo& base = st.Base;
    const int fam = d.Famiglia;
    std::vector<std::string> v;
    auto riga = [&v](std::string t) { v.push_back(std::move(t)); };

    riga("Time: " + g.Ora + " " + g.Data);
    riga("Lat,Lon GPS: " + GradiMinutiSecondi(g.LatitSesDec) + ", " + GradiMinutiSecondi(g.LongiSesDec));
    riga("E,N,Q GPS: " + f3(g.EstGPSOrig) + ", " + f3(g.NordGPSOrig) + ", " + f3(g.QuotaGPSOrig) + " (" + utm(d) +
         ")");
    // Local coordinates differ from the original ones once a base is active or repositioning is
    // on, so the second coordinate row appears in either case.
    const bool locale = base.Attiva || d.RiposAttivo != 0;
    if (locale) {
        riga("E,N,Q GPS: " + f3(g.EstGPSLat) + ", " + f3(g.NordGPSLat) + ", " + f3(g.Quota) + " (Local)");
        if (base.Attiva) {
            riga("Base distance: " + f3(std::hypot(g.EstGPSOrig - base.Est, g.NordGPSOrig - base.Nord)));
            // In mode 2 the reference point is the base plus the calculated offset, so it is
            // worked out only with an active base. With the receiver 30 m east of the base and an
            // offset of 10 m east, the row shows 20.
            if (d.RiposAttivo == 2)
                riga("RefPoint distance: " + f3(std::hypot(g.EstGPSOrig - base.Est - d.RiposE_Calc,
                                                           g.NordGPSOrig - base.Nord - d.RiposN_Calc)));
        }
        // Mode 1 measures from its own origin plus the calculated offset and therefore needs no
        // base.
        if (d.RiposAttivo == 1)
            riga("RefPoint distance: " + f3(std::hypot(g.EstGPSOrig - d.RiposE_Orig - d.RiposE_Calc,
                                                       g.NordGPSOrig - d.RiposN_Orig - d.RiposN_Calc)));
    }
    if (d.ExtendedMode || d.DebugMode)
        riga("E,N GPS center: " + f3(g.EstGPSCentro) + ", " + f3(g.NordGPSCentro) + " (" + utm(d) + ")");
    if (d.Lavoro)
        riga("E,N working point: " + f3(g.EstLav) + ", " + f3(g.NordLav) + " (" + utm(d) + ")");
    riga("Height: " + f3(g.Quota) + " m");
    riga("Height asl: " + f3(g.QuotaSLM) + " m");
    riga("Speed: " + f3(g.Speed) + " Km/h");
    // Headings and tilts of the dual-antenna solutions are shown in degrees,
    // the receiver's own heading in gon.
    if (d.PreciseDir) {
        // The casts give both entries one pointer type, which the braced list needs. The loop
        // writes a heading and a tilt row per active solution, and neither row when both are
        // inactive.
        for (const THeadingRicevitore* h : {static_cast<const THeadingRicevitore*>(&d.R.AlignNov),
                                            static_cast<const THeadingRicevitore*>(&d.R.HeadingU)}) {
            if (!h->Attivo)
                continue;
            // 400 gon make 360 degrees, hence the factor 0.9: a heading of 100 gon shows as 90°.
            // The uncertainty is scaled the same way.
            riga("Heading: " + f3(g.Direz * 0.9) + "\xC2\xB0 +/- " + f3(h->In_DirezRMS * 0.9) + "\xC2\xB0");
            riga("Tilt: " + f3(h->In_Inclin * 0.9) + "\xC2\xB0 +/- " + f3(h->In_InclinRMS * 0.9) + "\xC2\xB0");
        }
    } else {
        riga("Heading: " + f3(g.Direz) + " g");
    }
    riga("VDOP/PDOP: " + f3(p.VDOP) + "/" + f3(p.PDOP));
    // The four RMS rows are left out for family 3 and for u-blox receivers.
    if (fam != 3 && !d.Ublox) {
        riga("RMS lat (m): " + f3(p.RMSLat));
        riga("RMS lon (m): " + f3(p.RMSLon));
        riga("RMS height (m): " + f3(p.RMSAlt));
        riga("RMS nav (m): " + f3(p.RMSNav));
    }
    riga("Satellites used/tracked: " + std::to_string(st.Satelliti.SatUsati) + "/" +
         std::to_string(st.Satelliti.SatVisibili));
    if (d.PreciseDir) {
        riga("GPS quality: " + TipoNav2Str(p.NavValid));
        riga("GPS quality 2: " + TipoDbl2Str(d.R.AlignNov, d.R.HeadingU));
    } else {
        std::string q = "GPS quality: " + TipoNav2LongStr(p.NavValid);
        if (p.IsFixed)
            q += " (" + tradotto("StrValid", "Valid") + ")";
        riga(q);
    }
    if (fam == 3)
        riga("Solution type: " + st.Tipo_HwSw.NomeStrZR);
    else
        riga("Latency: " + std::to_string(g.Latenza));
    // An elevation limit of -99 or lower gives no row.
    if (st.Satelliti.MinElev > -99.0)
        riga("Satellite elevation cut-off angle: " + fmtPaginaGps("%15.1f", st.Satelliti.MinElev) + "\xC2\xB0");
    // An expected base always gets its station and quality rows, even while not found; its
    // coordinates are added only once it is active.
    if (base.Prevista) {
        riga(base.StazID.empty() ? std::string("Base station: not found") : "Base station: " + base.StazID);
        if (base.Attiva)
            riga("E,N,Q Base: " + f3(base.Est) + ", " + f3(base.Nord) + ", " + f3(base.Quota));
        riga("Base quality: " + base.Status);
    }
    if (fam == 1) {
        riga("Ionosferic correction: " + g.CorrIono);
        riga("Advanced filter: " + g.Filtro);
        if (d.ExtendedMode)
            riga("PassToPAss filter: " + g.FiltroPassToPass);
        // A negative rate stands for not known and prints "?".
        riga(st.Opzioni.FreqStatusMode < 0 ? std::string("GPS frequency: ?")
                                           : "GPS frequency: " + std::to_string(st.Opzioni.FreqStatusMode) + " Hz");
        riga("Receiver SN: " + st.Tipo_HwSw.SN);
    }
    if (fam == 2) {
        riga("GPS frequency: 20 Hz");
        riga("Receiver model: " + st.Tipo_HwSw.Modello + " ");
        riga("Receiver SN: " + st.Tipo_HwSw.SN);
        riga("Receiver firmware version: " + st.Tipo_HwSw.BiosMinorVer);
        riga("Receiver info: " + st.Tipo_HwSw.Capacity + " ");
    }
    if (fam == 3) {
        const std::string iono = g.CorrIono == "D" ? "Disabled" : g.CorrIono == "E" ? "Enabled" : "?";
        riga("Tropospheric/ionospheric correction: " + iono);
        const std::string quota = g.TipoQuota == 1   ? "GPS - ellipsoid model"
                                  : g.TipoQuota == 2 ? "MSL - Mean Sea Level"
                                                     : "?";
        riga("Height model type: " + quota);
        if (d.ExtendedMode) {
            const std::string& t = g.TipoDGPS;
            // Unlike the correction and height rows above, which print "?" for an unlisted code,
            // this one shows the raw code.
            const std::string dgps = t == "D"   ? "Disabled"
                                     : t == "E" ? "Automatic"
                                     : t == "W" ? "SBAS only"
                                     : t == "B" ? "DGPS only"
                                                : t;
            riga("Receiver DGPS mode: " + dgps);
            riga("Datum : " + (g.TipoDatum == "0" ? std::string("WGS84") : g.TipoDatum));
            riga("Lat/Lon decimal precision: " + st.Opzioni.LatLonPrec);
            riga("Filter: " + g.Filtro);
            // Trimmed only for the test, so a blank filter text adds no row. The leading spaces
            // set it under the "Filter:" row as its continuation.
            if (!TRIMALL(g.FiltroPassToPass).empty())
                riga("        " + g.FiltroPassToPass);
        }
        riga("Receiver : " + st.Tipo_HwSw.Modello);
        riga("Receiver BIT: " + st.Tipo_HwSw.Capacity);
    }
    for (const std::string& n : d.Ntrip)
        riga(n);
    return v;
}

// Chooses the look in steps that override one another: signal strength first, then the elevation
// limit, then the age of the data. Shape and label depend on the satellite number alone.
SimboloSatellite SimboloSat(std::string_view Codice, double SNR, double Elev, double MinElev, bool vivo)
{
    SimboloSatellite s;
    const std::string t = TRIMALL(std::string(Codice));
    // A code that is not a whole number becomes -1, which lies outside the ranges below and so
    // ends with no shape.
    const int n = Isinteger(t) ? static_cast<int>(LVal(t)) : -1;
    // The limits are strict: an SNR of exactly 42 is yellow, 35 red and 10 grey.
    if (SNR > 42) {
        const bool sbas = n >= 33 && n <= 64;
        s.Riempimento = sbas ? kVerdeScuro : kVerde;
        s.Penna = sbas ? kBianco : kNero;
    } else if (SNR > 35) {
        s.Riempimento = kGiallo;
        s.Penna = kNero;
    } else if (SNR > 10) {
        s.Riempimento = kRosso;
        s.Penna = kNero;
    } else {
        s.Riempimento = kGrigio;
        s.Penna = kBianco;
    }
    // A satellite below the elevation limit turns blue whatever its signal; one exactly at the
    // limit keeps its signal colour.
    if (Elev < MinElev) {
        s.Penna = kBianco;
        s.Riempimento = kBlu;
    }
    // Comes last so that stale data whitens the fill over both the signal colour and the blue.
    if (!vivo)
        s.Riempimento = kBianco;
    // Numbers outside these ranges, such as 0, 100 or 200, keep Forma::Nessuna: they get no label
    // and disegna1Sat skips them.
    if (n >= 1 && n <= 32)
        s.forma = SimboloSatellite::Forma::Cerchio;
    else if (n >= 33 && n <= 64)
        s.forma = SimboloSatellite::Forma::Rettangolo;
    else if (n >= 65 && n <= 96)
        s.forma = SimboloSatellite::Forma::Quadrato;
    else if (n >= 161 && n <= 197)
        s.forma = SimboloSatellite::Forma::Stella;
    // SBAS satellites are numbered 33 to 64 in NMEA sentences; adding 87 gives back their PRN, so
    // 33 is labelled 120 and 64 is labelled 151.
    if (s.forma != SimboloSatellite::Forma::Nessuna)
        s.Etichetta = std::to_string(s.forma == SimboloSatellite::Forma::Rettangolo ? n + 87 : n);
    return s;
}

namespace {

void disegna1Sat(Canvas& vg, double x, double y, const SimboloSatellite& sim)
{
    if (sim.forma == SimboloSatellite::Forma::Nessuna)
        return;
    vg.fillColor(sim.Riempimento, 180);
    vg.lineColor(sim.Penna, 180);
    vg.lineWidth(1);
    switch (sim.forma) {
    case SimboloSatellite::Forma::Cerchio:
        vg.ellipse(x, y, 13, 13);
        break;
    case SimboloSatellite::Forma::Rettangolo:
        vg.roundedRect(x - 15, y - 10, x + 15, y + 10, 10, 6);
        break;
    case SimboloSatellite::Forma::Quadrato:
        vg.rectangle(x - 13, y - 13, x + 13, y + 13);
        break;
    case SimboloSatellite::Forma::Stella:
        vg.star(x, y, 18, 8, std::numbers::pi / 4, 4);
        break;
    default:
        break;
    }
    // The fill colour is switched to the pen colour before the label, which would otherwise be
    // written in the colour of the symbol beneath it.
    vg.fillColor(sim.Penna, 180);
    vg.lineColor(sim.Penna, 180);
    vg.textAlignment(AlignH::Center, AlignV::Center);
    vg.text(x, y, sim.Etichetta);
}

void disegnaSatelliti(DrawSurface& s, const DatiPaginaGPS& d)
{
    if (!s.Attacca())
        return;
    Canvas& vg = s.VG();
    const ColoriVista& c = s.Colori();
    const TRect& pan = s.Pannelli().Pnl_Disegno.Area;
    // The plot is a square starting at mid-width, 45 pixels from the top. Its side is the smaller
    // of the width left (less 3) and the height left (less 10): with Right 800 and Bottom 600,
    // min(397, 545) = 397.
    const int lato = std::min(pan.Right - 3 - pan.Right / 2, pan.Bottom - 10 - 45);
    // Also catches a negative side on a very small panel, before it reaches the clip box.
    if (lato <= 20)
        return;
    const int left = pan.Right / 2;
    const int top = 45;
    vg.clipBox(left, top, left + lato, top + lato);
    vg.fillColor(c.ColMarroneNero, 255);
    vg.lineColor(c.ColNeroBianco, 255);
    vg.lineWidth(1);
    vg.rectangle(left, top, left + lato, top + lato);
    if (vg.font("ARIAL", 15, false, false, 0.0)) {
        vg.textAlignment(AlignH::Left, AlignV::Bottom);
        vg.fillColor(c.ColBluAzzurro, 255);
        vg.lineColor(c.ColBluAzzurro, 255);
        vg.lineWidth(0);
        vg.text(left + 5, top + 18, "SATELLITE MAP");
    }
    const double cx = left + lato / 2.0;
    const double cy = top + lato / 2.0;
    vg.noFill();
    vg.lineColor(c.ColNeroBianco, 255);
    vg.lineWidth(1);
    vg.ellipse(cx, cy, lato / 2.0 - 4, lato / 2.0 - 4);
    // The horizon circle takes nine tenths of the square, leaving a rim for the compass letters. A
    // side of 400 gives sl = 360 and a radius h of 180, which is 2 pixels per degree of elevation.
    const int sl = lato * 9 / 10;
    const double h = sl / 2.0;
    vg.textAlignment(AlignH::Center, AlignV::Center);
    vg.fillColor(c.ColMarroneGiallo, 255);
    vg.lineColor(c.ColMarroneGiallo, 255);
    vg.lineWidth(0);
    vg.text(cx, cy - h - 9, "N");
    vg.text(cx + h + 9, cy, "E");
    vg.text(cx, cy + h + 9, "S");
    vg.text(cx - h - 9, cy, "W");
    vg.fillColor(c.ColGialloGrigio, 255);
    vg.lineWidth(1);
    vg.lineColor(c.ColRossoGiallo, 255);
    vg.ellipse(cx, cy, h, h);
    const double minElev = d.R.Strumento.Satelliti.MinElev;
    if (minElev > -90.0) {
        // Same scale as the satellites: with h = 180 a limit of 15 degrees gives 75 / 90 * 180 =
        // 150, so those under the limit fall outside this circle.
        const double r = std::nearbyint((90.0 - minElev) / 90.0 * h);
        vg.lineColor(c.ColBluAzzurro, 255);
        vg.ellipse(cx, cy, r, r);
    }
    vg.lineColor(c.ColGrigioArgento, 255);
    // Rings for 30 and 60 degrees: sl / 3 and sl / 6 are two thirds and one third of h, or 120 and
    // 60 when h is 180.
    vg.ellipse(cx, cy, sl / 3.0, sl / 3.0);
    vg.ellipse(cx, cy, sl / 6.0, sl / 6.0);
    vg.lineColor(c.ColNeroBianco, 255);
    vg.line(cx, cy - h, cx, cy + h);
    vg.line(cx - h, cy, cx + h, cy);
    vg.fillColor(c.ColMarroneGiallo, 255);
    vg.lineColor(c.ColMarroneGiallo, 255);
    vg.lineWidth(0);
    vg.text(cx, cy - h + 8, "0");
    vg.text(cx, cy - sl / 3.0, "30");
    vg.text(cx, cy - sl / 6.0, "60");
    vg.text(cx, cy, "90");
    for (const SDatiSat& sat : d.R.Strumento.Satelliti.DataSat) {
        if (!sat.Visible)
            continue;
        // Elevation 90 falls on the centre and 0 on the horizon circle: with sl = 360, elevation
        // 30 gives 180 - 2 * 30 = 120, on the "30" ring.
        const double r = h - sl / 180.0 * sat.Elev;
        // Azimuth runs clockwise from north while y grows downwards, so taking off 90 degrees is
        // enough: azimuth 0 points up to "N" and 90 points right to "E".
        const double a = (sat.Azim - 90.0) * std::numbers::pi / 180.0;
        const double x = cx + std::nearbyint(r * std::cos(a));
        const double y = cy + std::nearbyint(r * std::sin(a));
        disegna1Sat(vg, x, y, SimboloSat(sat.Codice, sat.SNR, sat.Elev, minElev, d.Vivo));
    }
}

} // namespace

void DisegnaGPSInfoFV(DrawSurface& s, const DatiPaginaGPS& d, int PrioritySat)
{
    if (!s.Attacca())
        return;
    Canvas& vg = s.VG();
    vg.textHints(false);
    vg.flipText(false);
    if (vg.font("ARIAL", 20, true, false, 0.0)) {
        vg.fillColor(kRosso, 255);
        vg.noLine();
        vg.textAlignment(AlignH::Left, AlignV::Bottom);
        vg.text(6, 25, "GNSS information");
    }
    // A failure while drawing the plot is swallowed here, so the text rows still appear.
    try {
        if (PrioritySat == 0)
            disegnaSatelliti(s, d);
    } catch (...) {
    }
    // The plot leaves its own clip box, font and colours on the canvas, so the surface is attached
    // again and the text settings are made anew below.
    if (!s.Attacca())
        return;
    // Red rows tell the user that the values are no longer fresh; the Delphi branch makes the same
    // distinction.
    const std::uint32_t colore = d.Vivo ? s.Colori().ColNeroBianco : kRosso;
    const std::vector<std::string> righe = RigheGPSInfo(d);
    if (s.ScritteAnsi) {
        if (vg.font("ARIAL", 19, false, false, 0.0)) {
            vg.fillColor(colore, 255);
            vg.noLine();
            vg.textAlignment(AlignH::Left, AlignV::Bottom);
            for (std::size_t i = 0; i < righe.size(); ++i)
                vg.text(6, 60 + 23.0 * static_cast<double>(i), righe[i]);
        }
    } else {
        s.ImpostaTestoDelphi("ARIAL", -19, d.Vivo ? kNero : kRosso, kBianco, false, false);
        s.StileTestoDelphi().SfondoPieno = false;
        // This branch starts 19 pixels, the font height, above the bottom-aligned position used in
        // the other one, so rows keep the same 23 pixel pitch: row 0 at 41, row 1 at 64.
        for (std::size_t i = 0; i < righe.size(); ++i)
            s.ScriviTestoDelphi(6, 60 + 23 * static_cast<int>(i) - 19, righe[i]);
    }
    // Any non-zero priority draws the plot after the rows; if it fails, the rows already written
    // stay.
    try {
        if (PrioritySat != 0)
            disegnaSatelliti(s, d);
    } catch (...) {
    }
}

} // namespace velkor
