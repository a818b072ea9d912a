// The excavator carrying the post-driving tool (edition F): its kind from
// the implement name, the antennas that kind uses, and for every fix the
// working point where the tool's axis meets the ground, the ground point
// under the cabin and the height of the tool's end above the ground (the
// plumb); the plant switch, the ground-height calibration and the plumb
// and proximity sounds.
//
// Threads: CalcoloPosizioni and GestioneSuoni run on the GNSS reader
// thread (per fix, under the GNSS lock: they take no other lock than their
// own and never wait); the codes 4101..4104 come from the computation
// thread; the drawing and window threads read the flags. Every flag and
// value is an atomic read whole. The proximity tone is only posted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/dev_escavatore.h"
#include "core/gnss_state.h"

namespace velkor {

class IniFile;
struct ContestoGeometria;
struct EscavatoreGeometria;

struct DipendenzeEscavatore {
    // The current tool's excavator settings (a copy), and a change of them
    // written back into the tool (saved with the tool configuration).
    std::function<TEscavatoreSet()> Set;
    std::function<void(const std::function<void(TEscavatoreSet&)>&)> ModificaSet;
    // The plane distance (m) of a work point (East, North) from the target
    // pile; nullopt without a target. Called under the GNSS lock: it reads
    // only the published target.
    std::function<std::optional<double>(double EstLav, double NordLav)> DistanzaBersaglio;
    std::function<void(int codice)> Suona;                 // event sounds
    std::function<void(int frequenza, int durataMs)> Tono; // posted, never waited for
    std::function<std::int64_t()> Millisecondi;           // ms of the day (tests set it)
};

// The height of the tool's end above the ground along the tool's axis
// (negative below): the signed distance from the ground point TG to the tool
// base B along the axis `asse` (unit, pointing up the tool), less the tip.
double AltezzaPiomboLungoAsse(const double B[3], const double TG[3], const double asse[3], double lunghezzaPunta);

// The proximity tone's length in ms for a work point `distanza` m from the
// target: (1 − d / 0.3) s, whole milliseconds; 0 from 0.3 m on.
int DurataTonoProssimita(double distanza);

class TEscavatoreMcn {
public:
    explicit TEscavatoreMcn(DipendenzeEscavatore d = {});

    // VELKOR.INI [Escavatore]: CroceFissa (default true), SuonoPosizione
    // (false), SuonoPiombo (true).
    void Importa(const IniFile& ini);
    void Esporta(IniFile& ini) const;

    // The kind from the implement name (upper case), only in edition F
    // (working mode 6); no kind otherwise.
    void Abilitazione(int VKModalita, std::string_view attrezzatura);

    bool Attivo() const { return attivo_.load(); }
    bool ModMartello() const { return martello_.load(); }
    bool ModPuntaFissa() const { return puntaFissa_.load(); }
    bool ModPuntaSnodo() const { return puntaSnodo_.load(); }
    bool ModInclinFissa() const { return puntaFissa_.load(); }
    bool ModConPianta() const { return attivo_.load(); }
    bool ModAntennaSuCabina() const { return puntaFissa_.load() || puntaSnodo_.load(); }
    bool ModDoppiaAntenna() const { return puntaFissa_.load() || puntaSnodo_.load(); }
    bool ModTriplaAntenna() const { return martello_.load(); }
    bool CroceFissa() const { return croceFissa_.load(); }
    bool SuonoPosizione() const { return suonoPosizione_.load(); }
    bool SuonoPiombo() const { return suonoPiombo_.load(); }
    void ImpostaSuoni(bool posizione, bool piombo)
    {
        suonoPosizione_.store(posizione);
        suonoPiombo_.store(piombo);
    }

    // The receiver is on the cabin and no second antenna: the tool cannot be
    // known. From the last fix.
    bool PuntaAssente() const;
    // The receiver is on the tool and no second antenna: the cabin cannot be
    // known.
    bool CabinaAssente() const;
    bool Abilitato() const { return Attivo() && !PuntaAssente(); }
    // 0 no plant function, +1 on, −1 off.
    int PiantaAbilitata() const;
    // 0 unless the plant function is on or the cabin is known; then +1 plumb
    // above the ground, −1 at or below.
    int PosizioneTerra() const;
    bool PiantaAttiva() const { return piantaAttiva_.load(); }
    bool PiomboInAlto() const { return piomboInAlto_.load(); }
    bool PiomboCambio() const { return piomboCambio_.load(); }
    double AltezzaPiomboDaTerra() const { return altezzaPiombo_.load(); }

    // One fix: the work point (EstLav ...) and the centre (EstCentro ...);
    // false (outputs untouched) when the tool's position cannot be known or
    // the computation failed, so the lever-arm computation serves the fix.
    bool CalcoloPosizioni(const GnssRecords& r, const ContestoGeometria& c, double& EstLav, double& NordLav,
                          double& QuotaLav, double& EstCentro, double& NordCentro, double& QuotaCentro);
    // After every computation: the click when the plumb crosses the ground,
    // the proximity tone at most once a second.
    void GestioneSuoni();

    // Codes 4101..4104.
    void InvertiPianta();
    void CalibraBasePiombo(double quota);
    void SpostaBasePiombo(double delta);

    // The flags and the per-fix callbacks of the geometry context.
    void Contesto(EscavatoreGeometria& g);

private:
    DipendenzeEscavatore d_;
    std::atomic<bool> attivo_{false}, martello_{false}, puntaFissa_{false}, puntaSnodo_{false};
    std::atomic<bool> croceFissa_{true}, suonoPosizione_{false}, suonoPiombo_{true};
    std::atomic<bool> piantaAttiva_{false}, piomboInAlto_{false}, piomboCambio_{false};
    std::atomic<bool> suAttrezzo_{false}, doppioAttivo_{false};
    std::atomic<double> altezzaPiombo_{0.0}, estLav_{0.0}, nordLav_{0.0};
    std::atomic<std::int64_t> millisecondi_{0}, timerSnd_{0};
};

} // namespace velkor
