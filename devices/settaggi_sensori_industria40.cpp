/*
 * Holds the editable state of a sensor settings window and the rules that keep its values in
 * range. The constructor copies one kind's values from a side's record into campi_ and passes each
 * through regola with a step of 0; Passo later sends the operator's steps through the same rule.
 * Scrivi copies the result back, and Salva wraps that in a change to the current tool. Field
 * positions are a shared convention: the constructor, aggiornaVisibili, Scrivi and the dialog all
 * rely on the same order.
 */
#include "devices/settaggi_sensori_industria40.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/attrezzo.h"
#include "devices/industria40.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

// Removes the binary residue that repeated 0.1 steps leave behind: 0.1 + 0.2 gives
// 0.30000000000000004, which is scaled by 10, rounded to 3 and divided back to 0.3. With 0
// decimals the factor is 1 and the value becomes whole.
double arrotondaSensori(double v, int decimali)
{
    const double f = std::pow(10.0, decimali);
    return std::round(v * f) / f;
}

// Any mode other than 1 uses index 0, so the result always fits the two-way choice.
std::size_t indiceModo(const TIndustria40Dev& dev)
{
    return dev.ModComunicaz == 1 ? 1u : 0u;
}

} // namespace

bool PressostatoInBarDisponibile(const ListeSensori& l, int numero)
{
    // The search starts at 1, so entry 0 is never considered. One switch of this side that is not
    // raw is enough; an empty list gives false.
    for (std::size_t i = 1; i < l.Pressostato.size(); ++i)
        if (l.Pressostato[i].Tag == numero && !l.Pressostato[i].MisGrezza)
            return true;
    return false;
}

// Moves one value of the pair and leaves the other as it is. The fixed bounds come last and
// therefore win over the gap: the minimum's floor of 0, and the maximum's limit if it has one.
CoppiaLimiti RegolaCoppia(CoppiaLimiti c, bool minimo, double s, double base, std::optional<double> limite)
{
    // The gap kept between the two: a small step while stepping, none when
    // a stored pair is only checked (s = 0).
    const double gap = s == 0.0 ? 0.0 : std::abs(base);
    if (minimo) {
        c.Min += s;
        // With Min 20, Max 50 and base 10, a step of +100 gives 120, which is cut back to 50 - 10
        // = 40.
        c.Min = std::min(c.Min, c.Max - gap);
        if (c.Min <= 0.0)
            c.Min = 0.0;
    } else {
        c.Max += s;
        // The mirror case: from the same pair, a step of -100 takes Max to -50, which is raised to
        // 20 + 10 = 30.
        c.Max = std::max(c.Max, c.Min + gap);
        if (limite)
            c.Max = std::min(c.Max, *limite);
    }
    return c;
}

// The factors are found by searching the whole name, so a field's Nome must not itself contain
// Medium, Big or Down. For example, ImgLimiteMinPressMediumDown with base 10 gives 10 * 10, then
// the sign: -100.
double PassoFreccia(const std::string& nome, double base)
{
    double p = base;
    if (nome.find("Medium") != std::string::npos)
        p *= 10.0;
    if (nome.find("Big") != std::string::npos)
        p *= 100.0;
    if (nome.find("Down") != std::string::npos)
        p = -p;
    return p;
}

// The mode index is fixed here. Scrivi uses the stored m_, so values go back to the same array
// position they were read from.
TFinSettaggiSensori40::TFinSettaggiSensori40(FinestraSensori40 f, const TIndustria40Dev& dev, bool barDisponibile)
    : f_(f), m_(static_cast<int>(indiceModo(dev))), barDisponibile_(barDisponibile)
{
    const std::size_t m = indiceModo(dev);
    const auto coppia = [this](const char* cMin, const char* nMin, double vMin, const char* cMax, const char* nMax,
                               double vMax, double base, int decimali, std::string unita,
                               std::optional<double> limite) {
        // The partner is stored as an index rather than a pointer, because later push_back calls
        // may move the fields in memory. The minimum lands at i and the maximum at i + 1.
        const int i = static_cast<int>(campi_.size());
        Campo a{cMin, nMin, vMin, base, decimali, unita};
        a.Compagno = i + 1;
        a.Minimo = true;
        Campo b{cMax, nMax, vMax, base, decimali, std::move(unita)};
        b.Compagno = i;
        b.Limite = limite;
        campi_.push_back(std::move(a));
        campi_.push_back(std::move(b));
    };
    switch (f) {
    case FinestraSensori40::Contatore: {
        interruttore_ = dev.ContatoreGiri;
        Campo c{"Sec.", "SecondiContatore", static_cast<double>(dev.SecondiContatore), 1.0, 0, ""};
        // Together with the default floor of 0 this keeps the seconds between 0 and 900.
        c.Limite = 900.0;
        campi_.push_back(std::move(c));
        break;
    }
    case FinestraSensori40::InclinDouble:
        coppia("Min Incl", "LimiteMinIncl", dev.MinInclinDouble, "Max Incl", "LimiteMaxIncl", dev.MaxInclinDouble, 0.1,
               1, "\u00B0", 90.0);
        break;
    case FinestraSensori40::Inclinometro:
        coppia("Min Incl", "LimiteMinIncl", dev.MinInclinometro[m], "Max Incl", "LimiteMaxIncl",
               dev.MaxInclinometro[m], 10.0, 0, "", std::nullopt);
        break;
    case FinestraSensori40::Pressostato:
        coppia("Min Press", "LimiteMinPress", dev.MinPressostato[m], "Max Press", "LimiteMaxPress",
               dev.MaxPressostato[m], 10.0, 0, "", std::nullopt);
        // This pair must come second: positions 2 and 3 are what the visibility rule, Scrivi and
        // the dialog's layout take as the bar limits.
        coppia("Min Bar", "LimiteMinBar", dev.MinBarPress, "Max Bar", "LimiteMaxBar", dev.MaxBarPress, 0.1, 1, " bar",
               1000.0);
        // Without a switch that can be shown in bar the toggle starts off
        // (and Save writes it off).
        interruttore_ = barDisponibile && dev.PressostatoInBar;
        break;
    case FinestraSensori40::Prossimetro:
        coppia("Min Pross", "LimiteMinPross", dev.MinProssimetro[m], "Max Pross", "LimiteMaxPross",
               dev.MaxProssimetro[m], 10.0, 0, "", std::nullopt);
        break;
    case FinestraSensori40::Voltaggio: {
        Campo t{"Tens / Volt", "TensioneSuVolt", static_cast<double>(dev.TensioneSuVolt[m]), 5.0, 0, ""};
        // The floor also applies at opening: a stored 0 is shown as 5. From 10, a step of -50
        // gives -40 and ends at 5 too.
        t.Pavimento = 5.0;
        Campo v{"Volt OK", "VoltAttiva", static_cast<double>(dev.VoltAttiva), 1.0, 0, ""};
        v.SoloMedie = true;
        campi_.push_back(std::move(t));
        campi_.push_back(std::move(v));
        break;
    }
    }
    // Every value through its rule with a step of 0.
    for (std::size_t i = 0; i < campi_.size(); ++i)
        regola(i, 0.0);
    aggiornaVisibili();
}

// The side number is checked before it is used as an index. The model copies the values it needs
// and keeps no reference to the record.
std::optional<TFinSettaggiSensori40> TFinSettaggiSensori40::DaAttrezzo(FinestraSensori40 f, const TAttrezzo& attrezzo,
                                                                        int numero, bool barDisponibile)
{
    const auto t = attrezzo.Corrente();
    if (!t || numero < 0 || numero > 1)
        return std::nullopt;
    return TFinSettaggiSensori40(f, t->Industria40Dev[static_cast<std::size_t>(numero)], barDisponibile);
}

void TFinSettaggiSensori40::regola(std::size_t i, double s)
{
    Campo& c = campi_[i];
    if (c.Compagno >= 0) {
        Campo& altro = campi_[static_cast<std::size_t>(c.Compagno)];
        // Either field of a pair may be the one stepped, so the two are sorted into minimum and
        // maximum first. The limit is then read from the maximum, the only one that carries it.
        Campo& mn = c.Minimo ? c : altro;
        Campo& mx = c.Minimo ? altro : c;
        const CoppiaLimiti r = RegolaCoppia({mn.Valore, mx.Valore}, c.Minimo, s, c.Base, mx.Limite);
        mn.Valore = arrotondaSensori(r.Min, c.Decimali);
        mx.Valore = arrotondaSensori(r.Max, c.Decimali);
        return;
    }
    double v = c.Valore + s;
    if (c.Limite)
        v = std::min(v, *c.Limite);
    // The floor is applied after the limit, so it would win if the two ever conflicted.
    v = std::max(v, c.Pavimento);
    c.Valore = arrotondaSensori(v, c.Decimali);
}

void TFinSettaggiSensori40::Passo(std::size_t campo, double s)
{
    // Steps on hidden fields are ignored, such as the counter's seconds while its toggle is off.
    if (campo >= campi_.size() || !campi_[campo].Visibile)
        return;
    regola(campo, s);
}

double TFinSettaggiSensori40::PassoCampo(std::size_t campo, const std::string& nomeFreccia) const
{
    if (campo >= campi_.size())
        return 0.0;
    const Campo& c = campi_[campo];
    // These arrows are named Medium, so PassoFreccia would multiply by 10. Here VoltAttiva moves
    // by 1, not 10.
    if (c.SoloMedie)
        return nomeFreccia.find("Down") != std::string::npos ? -c.Base : c.Base;
    return PassoFreccia(nomeFreccia, c.Base);
}

std::string TFinSettaggiSensori40::Testo(std::size_t campo) const
{
    if (campo >= campi_.size())
        return {};
    const Campo& c = campi_[campo];
    return platform::formatFixed(c.Valore, c.Decimali) + c.Unita;
}

std::string TFinSettaggiSensori40::DidascaliaInterruttore() const
{
    switch (f_) {
    case FinestraSensori40::Contatore:
        return "Cont";
    case FinestraSensori40::Pressostato:
        return "Bar";
    default:
        return {};
    }
}

void TFinSettaggiSensori40::CommutaInterruttore()
{
    // Besides windows without a toggle, this refuses a pressure window without bar, so its toggle
    // stays off as the constructor set it.
    if (!interruttore_ || (f_ == FinestraSensori40::Pressostato && !barDisponibile_))
        return;
    interruttore_ = !*interruttore_;
    aggiornaVisibili();
}

// Hiding a field changes neither its value nor whether it is saved.
void TFinSettaggiSensori40::aggiornaVisibili()
{
    if (f_ == FinestraSensori40::Contatore)
        campi_[0].Visibile = Interruttore();
    if (f_ == FinestraSensori40::Pressostato)
        campi_[2].Visibile = campi_[3].Visibile = barDisponibile_ && Interruttore();
}

void TFinSettaggiSensori40::Scrivi(TIndustria40Dev& dev) const
{
    const std::size_t m = static_cast<std::size_t>(m_);
    // These fields have 0 decimals and are already rounded by regola, so lround only changes the
    // type.
    const auto intero = [this](std::size_t i) { return static_cast<std::int32_t>(std::lround(campi_[i].Valore)); };
    switch (f_) {
    case FinestraSensori40::Contatore:
        dev.ContatoreGiri = Interruttore();
        dev.SecondiContatore = intero(0);
        break;
    case FinestraSensori40::InclinDouble:
        dev.MinInclinDouble = campi_[0].Valore;
        dev.MaxInclinDouble = campi_[1].Valore;
        break;
    case FinestraSensori40::Inclinometro:
        dev.MinInclinometro[m] = intero(0);
        dev.MaxInclinometro[m] = intero(1);
        break;
    // Both pairs are written whatever the toggle says, so switching bar off keeps the bar limits
    // for later. Only the raw pair is kept per mode.
    case FinestraSensori40::Pressostato:
        dev.MinPressostato[m] = intero(0);
        dev.MaxPressostato[m] = intero(1);
        dev.PressostatoInBar = Interruttore();
        dev.MinBarPress = campi_[2].Valore;
        dev.MaxBarPress = campi_[3].Valore;
        break;
    case FinestraSensori40::Prossimetro:
        dev.MinProssimetro[m] = intero(0);
        dev.MaxProssimetro[m] = intero(1);
        break;
    case FinestraSensori40::Voltaggio:
        dev.TensioneSuVolt[m] = intero(0);
        dev.VoltAttiva = intero(1);
        break;
    }
}

bool TFinSettaggiSensori40::Salva(TAttrezzo& attrezzo, int numero) const
{
    if (numero < 0 || numero > 1)
        return false;
    // All fields are written inside a single ModificaCorrente call, and its result is passed on to
    // the caller.
    return attrezzo.ModificaCorrente(
        [this, numero](TDatiAttrezzo& t) { Scrivi(t.Industria40Dev[static_cast<std::size_t>(numero)]); });
}

const char* TFinSettaggiSensori40::NomeFinestra(FinestraSensori40 f)
{
    switch (f) {
    case FinestraSensori40::Contatore:
        return "TFinSettaggiIndContatore";
    case FinestraSensori40::InclinDouble:
        return "TFinSettaggiIndInclinDouble";
    case FinestraSensori40::Inclinometro:
        return "TFinSettaggiIndInclinometro";
    case FinestraSensori40::Pressostato:
        return "TFinSettaggiIndPressostato";
    case FinestraSensori40::Prossimetro:
        return "TFinSettaggiIndProssimetro";
    case FinestraSensori40::Voltaggio:
        return "TFinSettaggiIndVoltaggio";
    }
    return "";
}

// The pressure window is taller because it can hold four frames and a toggle; the dialog cuts it
// to 320 when bar is not available.
std::pair<int, int> TFinSettaggiSensori40::Dimensioni(FinestraSensori40 f)
{
    switch (f) {
    case FinestraSensori40::Contatore:
        return {400, 320};
    case FinestraSensori40::Pressostato:
        return {480, 480};
    default:
        return {480, 320};
    }
}

} // namespace velkor
