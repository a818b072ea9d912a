#include "positioning/nmea_campi.h"

#include <cmath>

#include "platform/numbers.h"

namespace velkor {
namespace {

constexpr CampoNmea kVuoto{};
constexpr CampoNmea kErrato{CampoNmea::Stato::Errato, 0.0};

bool cifra(char c) { return c >= '0' && c <= '9'; }

// Powers of ten a double holds exactly.
constexpr double kPotenze[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The form of CampoReale without the range; false when it is not that form.
// Receivers send a handful of digits: the digits are gathered into an integer
// and divided once by an exact power of ten, which rounds exactly as a full
// decimal conversion does. Longer texts go to the full conversion.
bool leggiDecimale(std::string_view t, double& v)
{
    std::size_t i = 0;
    const bool meno = !t.empty() && t[0] == '-';
    if (meno)
        i = 1;
    std::uint64_t mantissa = 0;
    int cifre = 0;
    int decimali = 0;
    bool punto = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (cifra(c)) {
            ++cifre;
            if (cifre <= 15)
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (punto)
                ++decimali;
        } else if (c == '.' && !punto) {
            punto = true;
        } else {
            return false;
        }
    }
    if (cifre == 0)
        return false;
    if (cifre <= 15) {
        v = static_cast<double>(mantissa) / kPotenze[decimali];
    } else {
        // Many digits: the form is right, the value is the full conversion's.
        const auto r = platform::parseReal(t);
        if (!r)
            return false;
        v = *r;
        return std::isfinite(v);
    }
    if (meno)
        v = -v;
    return true;
}

// "ddmm.mmmm": the value and its degrees, checked; `massimo` in degrees.
CampoNmea campoGradi(std::string_view valore, std::string_view emisfero, char positivo, char negativo,
                     double massimo)
{
    while (!emisfero.empty() && (emisfero.front() == ' ' || emisfero.front() == '\t'))
        emisfero.remove_prefix(1);
    while (!emisfero.empty() && (emisfero.back() == ' ' || emisfero.back() == '\t'))
        emisfero.remove_suffix(1);
    if (valore.empty())
        return kVuoto;
    if (emisfero.size() != 1 || valore[0] == '-')
        return kErrato;
    const char h = emisfero[0] >= 'a' && emisfero[0] <= 'z' ? static_cast<char>(emisfero[0] - 32) : emisfero[0];
    if (h != positivo && h != negativo)
        return kErrato;
    double v = 0.0;
    if (!leggiDecimale(valore, v))
        return kErrato;
    const double gradi = std::floor(v / 100.0);
    const double minuti = v - gradi * 100.0;
    if (!(minuti >= 0.0 && minuti < 60.0))
        return kErrato;
    const double risultato = gradi + minuti / 60.0;
    if (!(risultato <= massimo))
        return kErrato;
    return {CampoNmea::Stato::Numero, h == negativo ? -risultato : risultato};
}

} // namespace

CampoNmea CampoReale(std::string_view campo, double minimo, double massimo)
{
    if (campo.empty())
        return kVuoto;
    double v = 0.0;
    if (!leggiDecimale(campo, v) || !(v >= minimo && v <= massimo))
        return kErrato;
    return {CampoNmea::Stato::Numero, v};
}

CampoNmea CampoIntero(std::string_view campo, std::int64_t minimo, std::int64_t massimo)
{
    if (campo.empty())
        return kVuoto;
    if (campo.size() > 18)
        return kErrato;
    std::int64_t v = 0;
    for (const char c : campo) {
        if (!cifra(c))
            return kErrato;
        v = v * 10 + (c - '0');
    }
    if (v < minimo || v > massimo)
        return kErrato;
    return {CampoNmea::Stato::Numero, static_cast<double>(v)};
}

CampoNmea CampoLatitudine(std::string_view valore, std::string_view emisfero)
{
    return campoGradi(valore, emisfero, 'N', 'S', 90.0);
}

CampoNmea CampoLongitudine(std::string_view valore, std::string_view emisfero)
{
    return campoGradi(valore, emisfero, 'E', 'W', 180.0);
}

CampoNmea CampoOra(std::string_view campo)
{
    if (campo.empty())
        return kVuoto;
    if (campo.size() < 6)
        return kErrato;
    for (int i = 0; i < 6; ++i)
        if (!cifra(campo[static_cast<std::size_t>(i)]))
            return kErrato;
    if (campo.size() > 6) {
        if (campo[6] != '.')
            return kErrato;
        for (std::size_t i = 7; i < campo.size(); ++i)
            if (!cifra(campo[i]))
                return kErrato;
    }
    const auto due = [&](int i) {
        return (campo[static_cast<std::size_t>(i)] - '0') * 10 + (campo[static_cast<std::size_t>(i) + 1] - '0');
    };
    if (due(0) > 23 || due(2) > 59 || due(4) > 60)
        return kErrato;
    double v = 0.0;
    if (!leggiDecimale(campo, v))
        return kErrato;
    return {CampoNmea::Stato::Numero, v};
}

} // namespace velkor
