// The grape harvester's bin lasers (device "VENDEMMIATRICE - LASER"): two
// laser meters on one port, one above each bin, woken once when the worker
// starts and read one after the other every cycle (a little over two
// seconds with the meters' pauses). A distance strictly inside the bin gives
// the fill height and, from the bin's trapezoid section, the grape volume;
// the highest volume since the bin was last emptied is kept for the
// unloading marks, which take it with an atomic exchange.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/dev_seriali.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_seriale.h"
#include "devices/gestione_distanza.h"

namespace velkor {

// One bin's geometry: height H1, empty measurement H2, top width L1, bottom
// width L2, length L4 (m).
struct GeometriaCassone {
    double H1 = 0.0;
    double H2 = 0.0;
    double L1 = 0.0;
    double L2 = 0.0;
    double L4 = 0.0;
};

struct MisuraCassone {
    bool OK = false;       // the surface lies inside the bin (H2 - H1 < d < H2)
    double Mis = 0.0;      // fill height, m (valid with OK)
    double Vol = 0.0;      // volume, m³ (valid with OK and H1 above 1e-7)
    bool ConVolume = false;
};

// The bin's fill and volume for a meter reading.
MisuraCassone MisuraVendemmiatrice(const GeometriaCassone& g, bool letturaOK, double d);

// The bins' geometry as the settings window keeps it, after a change on one
// side (`lato`: true the right bin; nullopt on opening, when only the
// heights are worked out):
//  - each pair of left and right values (height, empty measurement, top
//    width, bottom width, side, length) of which only the changed side is
//    set (above 1e-7) takes the changed side's value on the other side;
//  - each bin whose top width, bottom width and side are set gets its
//    height from its trapezoid section: sqrt(side² - ((top - bottom) / 2)²).
// False, with `dev` left as it was, when a bin's side is shorter than half
// the difference of its widths (no bin has that shape): the window refuses
// the value.
bool RicalcoloCassoni(TDspVendemmiatriceDev& dev, std::optional<bool> lato);

class TDspVendemmiatrice final : public TDspSeriale<DispositivoGen> {
public:
    static constexpr std::string_view kModello = "VENDEMMIATRICE - LASER";
    static constexpr int kTurno = 121;

    struct Dipendenze {
        DipendenzeDspSeriale Base;
        std::function<std::optional<TDspVendemmiatriceDev>()> Impostazioni;
        int PausaMs = kPausaDistanzaMs; // the meters' pause (tests shorten it)
    };

    explicit TDspVendemmiatrice(Dipendenze d);
    ~TDspVendemmiatrice() override;

    bool ModLaser() const { return mod_.load(); }
    // Per side (destro: the right bin).
    bool MisOK(bool destro) const { return lato(destro).MisOK.load(); }
    double MisSch(bool destro) const { return lato(destro).MisSch.load(); }
    double Mis(bool destro) const { return lato(destro).Mis.load(); }
    double Vol(bool destro) const { return lato(destro).Vol.load(); }
    double VolMax(bool destro) const { return lato(destro).VolMax.load(); }
    // The bin was unloaded: its highest volume, set back to 0 in one step
    // (a larger volume the worker writes meanwhile is never lost).
    double PrendiVolMax(bool destro) { return lato(destro).VolMax.exchange(0.0); }

    void AttivaThread() override;

protected:
    bool RiconosciModelli() override;
    std::optional<PortaDispositivo> PortaCorrente() const override;
    int Turno() const override { return kTurno; }
    void PrimoTurno(std::string_view porta, std::stop_token st) override;
    void Ciclo(std::string_view porta, std::stop_token st) override;

private:
    struct Lato {
        std::atomic<bool> MisOK{false};
        std::atomic<double> MisSch{0.0};
        std::atomic<double> Mis{0.0};
        std::atomic<double> Vol{0.0};
        std::atomic<double> VolMax{0.0};
    };
    const Lato& lato(bool destro) const { return destro ? dx_ : sx_; }
    Lato& lato(bool destro) { return destro ? dx_ : sx_; }
    void aggiorna(Lato& l, const GeometriaCassone& g, const MisuraDistanza& m);

    Dipendenze d_;
    std::optional<TGestioneDistanza> gest_;
    std::atomic<bool> mod_{false};
    Lato sx_;
    Lato dx_;
};

} // namespace velkor
