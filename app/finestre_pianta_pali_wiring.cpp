/*
 * Connects the planter's two settings windows to the tool window's device slots. A system step
 * registers an opener for both at creation and puts empty functions back at release. The openers
 * gather what a window needs at that moment: the current tool, the serial ports read again from
 * the settings file, and the running controller or the indicator boards' hooks, which may be
 * empty.
 */
#include "app/finestre_pianta_pali_wiring.h"

#include <utility>

#include "app/finestre_attrezzo_wiring.h"
#include "app/new_job_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/inizializza.h"
#include "piledriver/pianta_pali.h"
#include "piledriver/qt/finestre_pianta_pali_dialog.h"

namespace velkor {

namespace {

SorgentePorte porteProgrammaPali(const ProgramState& p)
{
    SorgentePorte s;
    IniFile ini;
    // Read at each opening, so the window shows the ports as last saved. If the load fails, config
    // keeps its default and the window still opens.
    if (ini.load(p.fileImpostazioni()))
        s.config = LeggiConfigPorte(ini);
    return s;
}

} // namespace

DipendenzeFinPiantaPaliDevice DipendenzeFinPiantaPaliDeviceProgramma(TApp& app, ServiziProgramma& s)
{
    DipendenzeFinPiantaPaliDevice d;
    d.Attrezzo = app.Attrezzo.get();
    d.Porte = porteProgrammaPali(app.Programma);
    const IndicatoriPiantaPaliFinestra& i = s.FinestreAttrezzo.IndicatoriPP;
    // ModBolla is copied as it stands now, whereas Ferma and Avvia below look up their hook when
    // called.
    d.ModBolla = i.ModBolla;
    d.ModScheda050237 = i.ModScheda050237;
    d.Letture = i.Letture;
    // The same stop and start as the tool window's restart order.
    d.Ferma = [&s] {
        if (s.FinestreAttrezzo.FermaPiantaPaliDevice)
            s.FinestreAttrezzo.FermaPiantaPaliDevice();
    };
    d.Avvia = [&s] {
        if (s.FinestreAttrezzo.AvviaPiantaPaliDevice)
            s.FinestreAttrezzo.AvviaPiantaPaliDevice();
    };
    return d;
}

void ApriSetPiantaPali(TApp& app, ServiziProgramma& s, QWidget* parent)
{
    if (!app.Attrezzo || !s.PiantaPali)
        return;
    // ctl dies when this function returns, so the window may use it only while F_SetPiantaPali
    // runs.
    const std::unique_ptr<ControlloreFinestrePali> ctl = ControlloreFinestreDi(*s.PiantaPali);
    F_SetPiantaPali(*app.Attrezzo, *ctl, porteProgrammaPali(app.Programma),
                    [&app] { MostraTastieraProgramma(app.Settings); }, parent);
}

void ApriSetPiantaPaliDevice(TApp& app, ServiziProgramma& s, QWidget* parent)
{
    if (!app.Attrezzo)
        return;
    F_SetPiantaPaliDevice(DipendenzeFinPiantaPaliDeviceProgramma(app, s), parent);
}

void RegistraFinestrePiantaPali(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "FinestrePiantaPali";
    p.Posto = PassoCreazione::PiantaPaliGen;
    p.Crea = [&s](TApp& a) {
        s.Famiglie.RegistraFinestra(FinestraDispositivo::PiantaPali,
                                    [&a, &s](QWidget* parent) { ApriSetPiantaPali(a, s, parent); });
        s.Famiglie.RegistraFinestra(FinestraDispositivo::DispositiviPP,
                                    [&a, &s](QWidget* parent) { ApriSetPiantaPaliDevice(a, s, parent); });
    };
    p.Libera = [&s](TApp&) {
        s.Famiglie.RegistraFinestra(FinestraDispositivo::PiantaPali, {});
        s.Famiglie.RegistraFinestra(FinestraDispositivo::DispositiviPP, {});
    };
    r.Registra(std::move(p));
}

} // namespace velkor
