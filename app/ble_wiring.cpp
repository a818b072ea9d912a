#include "app/ble_wiring.h"

#include <string>
#include <utility>

#include "app/servizi_programma.h"
#include "core/coda_finestre.h"
#include "core/ini_file.h"
#include "core/inizializza.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/qt/finestre_piccole_qt.h"
#include "positioning/liste_porte.h"

namespace velkor {

namespace {

// The worker never waits for a window: each request is queued and shown
// at the window timer's next tick.
void sullaFinestra(std::function<void()> f)
{
    (void)codaFinestre().Richiedi<void>(std::move(f));
}

} // namespace

FinestreBle FinestreBleDelProgramma(ServiziProgramma& s)
{
    FinestreBle f;
    f.MostraCaricamento = [](const std::string& testo, int totale) {
        sullaFinestra([testo, totale] { VKMostraCaricamento(testo, totale); });
    };
    f.ElaboraCaricamento = [](int posizione) { sullaFinestra([posizione] { VKElaboraCaricamento(posizione, false); }); };
    f.NascondiCaricamento = [] { sullaFinestra([] { VKNascondiCaricamento(); }); };
    f.Messaggio = [](const std::string& testo) { sullaFinestra([testo] { VKShowMessage(testo); }); };
    f.RiapriCanale = [&s](int canale) {
        sullaFinestra([&s, canale] {
            if (s.Canali)
                s.Canali->VKApriComunicazione(canale);
        });
    };
    return f;
}

void RegistraBluetoothBLE(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "BluetoothBLE";
    p.Posto = PassoCreazione::BluetoothBLE;
    p.Crea = [&s](TApp& a) {
        BluetoothBLEDeps d;
        d.fileImpostazioni = a.Programma.fileImpostazioni();
        d.DirTmp = a.Programma.DirTmp;
        IniFile ini;
        if (ini.load(d.fileImpostazioni))
            d.porte = LeggiConfigPorte(ini);
        d.finestre = FinestreBleDelProgramma(s);
        s.BluetoothBLE = std::make_unique<TBluetoothBLE>(std::move(d));
        s.ConnessioneBLE = [&s](const std::string& porta, int canale) {
            return s.BluetoothBLE && s.BluetoothBLE->ConnessioneDispositivo(porta, canale);
        };
    };
    p.Libera = [&s](TApp&) {
        s.ConnessioneBLE = nullptr;
        s.BluetoothBLE.reset();
    };
    r.Registra(std::move(p));
}

void CollegaBluetooth(ShellHooks& hooks, ServiziProgramma& s)
{
    hooks.ChiudiBluetooth = [&s] {
        if (s.BluetoothBLE)
            s.BluetoothBLE->ChiusuraPython();
    };
}

} // namespace velkor
