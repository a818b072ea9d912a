// Tool configurations: one machine set-up (tractor and implement with their
// device names, working width and boom sections, the receivers' ports and
// antenna geometry, and one settings record per device family), and the list
// of all configurations with the current one.
//
// Sharing: every thread reads the configurations, the device threads read
// their own record of the current one every cycle, the windows edit them.
// So a published configuration is never changed: TAttrezzo hands out
// shared_ptr<const TDatiAttrezzo>; an editor works on a copy and commits it
// by swapping it in (Modifica does the three steps under the writers' lock).
// A reader keeps the pointer it took for its whole cycle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_escavatore.h"
#include "core/dev_gestione_sezioni.h"
#include "core/dev_guida_automatica.h"
#include "core/dev_inclinometro.h"
#include "core/dev_industria40.h"
#include "core/dev_mappe_resa.h"
#include "core/dev_pandrel.h"
#include "core/dev_pianta_pali.h"
#include "core/dev_seriali.h"
#include "core/ini_file.h"
#include "core/published.h"

namespace velkor {

// One treated strip of the tool (built by the section-string routines).
struct TDenti {
    double PrgIniz = 0.0; // m from the machine axis
    double PrgFine = 0.0;
    double Lung = 0.0;    // PrgFine - PrgIniz
    double SezTot = 0.0;  // sections in the strip
    std::string SezCod;   // section codes

    bool operator==(const TDenti&) const = default;
};

class TDatiAttrezzo {
public:
    std::string Macchina;
    std::string Attrezzatura;
    std::array<std::string, 2> DevMacchina;
    std::array<std::string, 4> DevAttrezzatura;
    double LargMax = 4.0;
    std::string LargSezStr;
    std::int32_t SezioniMax = 1;
    std::int32_t SezioniMin = 0;
    double SectSpeedSetting = 0.0;
    double RaggioSM = 1.0;
    // Ports keep their logical names ("COM1"); the port list maps them to
    // device paths.
    std::string GPSPort_1 = "COM1";
    std::string GPSPort_2;
    std::string GPSPort_3;
    std::int32_t GPSBaudRate_1 = 115200;
    std::int32_t GPSBaudRate_2 = 115200;
    std::int32_t GPSBaudRate_3 = 115200;
    std::int32_t GPSBluetooth_1 = 0;
    std::int32_t GPSBluetooth_2 = 0;
    std::int32_t GPSBluetooth_3 = 0;
    bool GPSForceTool = false;
    std::int32_t GPSFrequency = 5;
    std::string GPSModelView;
    double GPSDistAsseSterzo = 0.0;
    double GPSDistPtLavoro = 0.0;
    double GPSAlignAdjAzim = -100.0;
    double GPSAlignAdjSlope = 0.0;
    bool GPSApplyCorr = true;
    double GPSAltezzaAnt = 0.0;
    double GPSDistLaterale = 0.0;
    double GPSDistAvanti = 0.0;
    double GPS2AltezzaAnt = 0.0;
    double GPS2DistLaterale = 0.0;
    double GPS2DistAvanti = 0.0;
    double GPS2DislOffset = 0.0;
    double GPS3AlignAdjAzim = 0.0;
    double GPS3AlignAdjSlope = 0.0;
    bool GPS3ApplyCorr = true;
    std::string SezPrimaPass = "<ALL>";
    std::string TrattStr = "-2.00;2.00";
    std::string SezAttiveStr = "<ALL>";
    double LargTotAttiva = 4.0;
    std::vector<TDenti> LargLstDenti;
    std::int32_t Sections = 0;

    TEscavatoreSet EscavatoreSet;
    TInclinometroDev InclinometroDev;
    TGestioneSezioniDev GestioneSezioniDev;
    TGuidaAutomaticaDev GuidaAutomaticaDev;
    TDspCaterpillarDev DspCaterpillarDev;
    TDspControlloPiomboDev DspControlloPiomboDev;
    TDspControlloSemiDev DspControlloSemiDev;
    TDspDistanziometroDev DspDistanziometroDev;
    TDspMappeDiResaMietitrebbiaDev DspMappeDiResaMietitrebbiaDev;
    TDspMappeDiResaSensoreUmiditaDev DspMappeDiResaSensoreUmiditaDev;
    TDspPandrelDev DspPandrelDev;
    TDspScannerMietitrebbiaDev DspScannerMietitrebbiaDev;
    TDspVendemmiatriceDev DspVendemmiatriceDev;
    TPiantaPaliDev PiantaPaliDev;
    TPiantaPaliDeviceDev PiantaPaliDeviceDev;
    // Board 0 on the implement, board 1 the tractor box.
    std::array<TIndustria40Dev, 2> Industria40Dev{TIndustria40Dev(0), TIndustria40Dev(1)};
    TIndustria40AutoDev Industria40AutoDev;
    TIndFresaDev IndFresaDev;
    TIndPiantatriceDev IndPiantatriceDev;
    TIndRaccogliFruttaDev IndRaccogliFruttaDev;
    TIndRotopressaDev IndRotopressaDev;
    TIndVendemmiatriceDev IndVendemmiatriceDev;

    // Makes this configuration equal to `DAtt` in everything but its device
    // records, its Sections and its strips: names, device names, widths and
    // section texts, every receiver field from GPSPort_1 to GPS3ApplyCorr;
    // then empties the strip list, so the strips are rebuilt from the copied
    // section texts. `DAtt` is not changed.
    void CopiaDa(const TDatiAttrezzo& DAtt);
    // The device records of `DAtt` (the settings behind the device slots).
    void CopiaDispositiviDa(const TDatiAttrezzo& DAtt);

    // Reads and writes the 23 device records of one configuration section
    // of the tool file, in the fixed order of the tool file.
    void ImportaDispositivi(const IniFile& FInf, std::string_view Sez);
    void EsportaDispositivi(IniFile& FInf, std::string_view Sez) const;

    bool operator==(const TDatiAttrezzo&) const = default;
};

// All the configurations of the tool file and the current one.
class TAttrezzo {
public:
    // One published state of the list. Never changed once published.
    struct Lista {
        std::vector<std::shared_ptr<const TDatiAttrezzo>> ListaAttrezzi;
        std::int32_t ListaIndexAttrezzoCorrente = 0;
        std::string NomeAttrezzo;
        std::string CodiceAttrezzo;

        // The current configuration; nullptr when the list is empty or the
        // index points outside it.
        std::shared_ptr<const TDatiAttrezzo> Corrente() const;
        std::shared_ptr<const TDatiAttrezzo> Elemento(int index) const;
    };

    TAttrezzo();

    // One pointer copy each; keep the result for the cycle.
    std::shared_ptr<const Lista> Stato() const { return stato_.load(); }
    std::shared_ptr<const TDatiAttrezzo> Corrente() const;
    std::shared_ptr<const TDatiAttrezzo> Elemento(int index) const;
    int Count() const;

    // An editable copy of a configuration (nullptr when out of range).
    std::unique_ptr<TDatiAttrezzo> CopiaModificabile(int index) const;
    // Commits an edited copy in place of configuration `index`; false (and
    // nothing changes) when the index is out of range or the copy is empty.
    bool Pubblica(int index, std::unique_ptr<TDatiAttrezzo> modificata);
    // Copy, edit and commit under the writers' lock, so two editors never
    // lose each other's change. False when the index is out of range.
    bool Modifica(int index, const std::function<void(TDatiAttrezzo&)>& modifica);
    bool ModificaCorrente(const std::function<void(TDatiAttrezzo&)>& modifica);

    // Appends a configuration; its index.
    int Aggiungi(std::unique_ptr<TDatiAttrezzo> nuova);
    // Removes configuration `index` (the last one is never removed); the
    // current index stays where it was, kept inside the shorter list. False
    // when the index is outside the list or it is the only configuration.
    bool Elimina(int index);
    // Replaces the whole list (the tool file was read).
    void Sostituisci(std::vector<std::unique_ptr<TDatiAttrezzo>> tutte, int corrente);
    // False when the index is outside the list.
    bool ImpostaCorrente(int index);
    void ImpostaNomeCodice(std::string nome, std::string codice);

private:
    void pubblica(std::shared_ptr<Lista> nuova);

    std::mutex writers_;
    Published<Lista> stato_;
};

} // namespace velkor
