// The autosteer's settings window (TFinGuidaAuto), without the widgets:
// the three port lists with the replacement of a port that is gone, the
// speeds and the sensor type (each change restarts the autosteer), the
// number fields with their ranges, steps and formats, the single and
// continuous motor tests handed to the autosteer thread, the driving
// calibration panel and the test text.
//
// Window thread only. The settings are edited in the record of the current
// tool configuration (through the tool list), so the running thread takes
// them at its next cycle.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_guida_automatica.h"
#include "positioning/liste_porte.h"

namespace velkor {

class TAttrezzo;
class TGuidaAutomaticaGen;

// The window's pages, in order.
enum class PaginaGuida { Porte, Generali, ForzaMotore1, ForzaMotore2, SensoreAngolare1, SensoreAngolare2 };
inline constexpr int kPagineGuida = 6;

// The row of a list to take for a configured port that is not in it: the
// second row when there are two or more and the first is COM1, else the
// first (-1 for an empty list).
int RigaPortaSostitutiva(const std::vector<std::string>& righe);

// The single motor test's command: "-" when ComInverti differs from
// `destra`, then ComMassimo (`massimo`) or ComMinimo.
std::string ComandoTestMotore(const TGuidaAutomaticaDev& dev, bool destra, bool massimo);

// One number field of the window.
struct CampoGuida {
    std::string Nome;  // the setting's name
    bool Reale = false;
    double Min = 0.0, Max = 0.0;
    double Small = 0.0, Medium = 0.0, Big = 0.0;
    int Decimali = 0;
    bool Zero = false;
};
// The 14 fields, their ranges from the record (VicinanzaMin up to
// VicinanzaMax - 0.01 and back, the speed bands likewise).
std::vector<CampoGuida> CampiGuida(const TGuidaAutomaticaDev& dev);
double ValoreCampo(const TGuidaAutomaticaDev& dev, std::string_view nome);
// Stores the value clamped to the field's range.
void ImpostaCampo(TGuidaAutomaticaDev& dev, std::string_view nome, double valore);
// As shown: "0.05 m.", "10.0°", "20%", "2.0 km/h", "50".
std::string TestoCampo(const TGuidaAutomaticaDev& dev, std::string_view nome);

// The window's texts (translation code, English default), registered with
// the translations at start.
void GuidaAutoRegistraTesti();
std::string TestoGuida(std::string_view codice);
// A page's caption: "Port COM", "General", "Motor force 1" ...
std::string TitoloPaginaGuida(PaginaGuida p);

enum class ColoreRiavvioGuida { Oliva, Verde, Normale };

class TFinGuidaAuto {
public:
    TFinGuidaAuto(TAttrezzo& attrezzo, TGuidaAutomaticaGen& gen, SorgentePorte porte,
                  std::function<void(ColoreRiavvioGuida)> colore = {});

    // Show: first page, no test, the port lists filled (a port that is gone
    // replaced and the autosteer restarted).
    void Mostra();
    TGuidaAutomaticaDev Dev() const;

    // 0 motor, 1 sensor, 2 inclinometer (its list starts with an empty row).
    const std::vector<std::string>& Porte(int lista) const { return porte_[lista]; }
    int IndicePorta(int lista) const { return indici_[lista]; }
    void ScegliPorta(int lista, int indice);
    void ImpostaTipoSensore(int tipo);
    // 0 motor, 1 sensor (the type fixed at activation), 2 inclinometer.
    std::int32_t Baud(int quale) const;
    void ImpostaBaud(int quale, std::int32_t baud);
    void ImpostaValore(std::string_view nome, double valore);
    void CommutaInverti(bool sensore);

    PaginaGuida Pagina() const { return pagina_; }
    void PaginaSuccessiva();
    void PaginaPrecedente();
    void VaiAPagina(PaginaGuida p) { pagina_ = p; }

    // Motor tests.
    void TestSingolo(bool destra, bool massimo);
    // A timer picture: 1 minimum, 2 maximum, 0 none (stops).
    void TestTimer(int a);
    int ActiveTest() const { return activeTest_; }
    // Tmr_Invio: on the first motor page, the next alternating command once
    // the previous one was taken; on any other page the test stops. The
    // timer's next interval (MillisecAttesa).
    int TickInvio();
    // Tmr_Testo: the last three lines of the test dump.
    std::string TestoTest() const;

    // Driving calibration.
    void IniziaTaratura();
    void OkTaratura();
    void AnnullaTaratura();
    // The panel is shown (the thread has not ended the calibration).
    bool PannelloTaratura() const;
    std::string TestoTaratura1() const;
    std::string TestoTaratura2() const;

    // OK and closing.
    void OK();
    void Chiudi();

private:
    void riavvia(const std::function<void()>& cambio);
    void modifica(const std::function<void(TGuidaAutomaticaDev&)>& f);
    void riempiPorte();
    // The three chosen port names into the record.
    void salvaPorte();

    TAttrezzo& attrezzo_;
    TGuidaAutomaticaGen& gen_;
    SorgentePorte sorgente_;
    std::function<void(ColoreRiavvioGuida)> colore_;
    std::vector<std::string> porte_[3];
    int indici_[3] = {-1, -1, -1};
    PaginaGuida pagina_ = PaginaGuida::Porte;
    int activeTest_ = 0;
    bool pannello_ = false;
    std::string lettura1_; // the straight reading when the calibration began
};

} // namespace velkor
