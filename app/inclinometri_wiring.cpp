#include "app/inclinometri_wiring.h"

#include <string>
#include <utility>
#include <vector>

#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/inizializza.h"
#include "core/program_state.h"
#include "positioning/liste_porte.h"
#include "positioning/qt/inclinometro_dialog.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"

namespace velkor {

namespace {

// Which of the five inclinometers the current implement's slots name, in
// the order of NomiInclinometri (VG50, RS485, 2020 B, 2020 A, 2019 A).
ModelliInclinometro modelliDaAttrezzo(TApp& a)
{
    ModelliInclinometro m;
    if (!a.Attrezzo)
        return m;
    ContestoEdizione ctx;
    ctx.Lettera = a.Programma.VKLettera;
    ctx.Modalita = a.Programma.VKModalita;
    bool* flag[] = {&m.VG50, &m.RS485, &m.B2020, &m.A2020, &m.A2019};
    const std::vector<std::string> nomi = NomiInclinometri();
    for (std::size_t i = 0; i < nomi.size() && i < std::size(flag); ++i)
        *flag[i] = DispositivoMontato(*a.Attrezzo, ctx, LatoDispositivo::Attrezzo, kCatInclinometro, nomi[i]);
    return m;
}

SorgentePorte portiDelProgramma(const ProgramState& p)
{
    SorgentePorte s;
    IniFile ini;
    if (ini.load(p.fileImpostazioni()))
        s.config = LeggiConfigPorte(ini);
    return s;
}

} // namespace

void RegistraInclinometri(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema protocolli;
    protocolli.Nome = "GestIncl";
    protocolli.Posto = PassoCreazione::GestIncl;
    protocolli.Crea = [&s](TApp&) {
        InclinometriRegistraTesti();
        s.Inclinometri.GestIncl = std::make_unique<TGestioneInclinazione>(PorteUsate());
    };
    protocolli.Libera = [&s](TApp&) { s.Inclinometri.GestIncl.reset(); };
    r.Registra(std::move(protocolli));

    PassoSistema gen;
    gen.Nome = "InclinometroGen";
    gen.Posto = PassoCreazione::InclinometroGen;
    gen.Crea = [&s](TApp& a) {
        if (!s.Inclinometri.GestIncl || !a.Attrezzo)
            return;
        TInclinometroGen::Dipendenze d;
        d.Porte = &PorteUsate();
        d.GestIncl = s.Inclinometri.GestIncl.get();
        d.Attrezzo = a.Attrezzo.get();
        d.Modelli = [&a] { return modelliDaAttrezzo(a); };
        if (GnssState* gnss = a.Strumento.get())
            d.DoppioGPSAttivo = [gnss] { return gnss->Snapshot().DoppioGPS.Attivo; };
        s.Inclinometri.InclinometroGen = std::make_unique<TInclinometroGen>(std::move(d));
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Inclinometro, [&s] {
            return s.Inclinometri.InclinometroGen && s.Inclinometri.InclinometroGen->ThreadAttivo();
        });
        s.Famiglie.RegistraFinestra(FinestraDispositivo::Inclinometro,
                                    [&a, &s](QWidget* parent) { ApriPaginaInclinometro(a, s, parent); });
    };
    gen.Ordine = OrdineAvvio::Inclinometro;
    gen.Avvia = [&s](TApp&) {
        if (s.Inclinometri.InclinometroGen)
            s.Inclinometri.InclinometroGen->AttivaThread();
    };
    gen.SegnalaArresto = [&s](TApp&) {
        if (s.Inclinometri.InclinometroGen)
            s.Inclinometri.InclinometroGen->SegnalaArresto();
    };
    gen.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        return !s.Inclinometri.InclinometroGen || s.Inclinometri.InclinometroGen->AttendiArresto(scadenza);
    };
    gen.Libera = [&s](TApp&) {
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::Inclinometro, {});
        s.Famiglie.RegistraFinestra(FinestraDispositivo::Inclinometro, {});
        s.Inclinometri.InclinometroGen.reset();
    };
    r.Registra(std::move(gen));
}

void ContestoInclinometri(ContestoGeometria& c, const ServiziProgramma& s)
{
    if (s.Inclinometri.InclinometroGen)
        s.Inclinometri.InclinometroGen->FontiGeometria(c.Inclinometro1, c.Inclinometro2);
}

bool PortaInclinometroNonSimulata(const ServiziProgramma& s, std::string_view porta)
{
    return s.Inclinometri.InclinometroGen && s.Inclinometri.InclinometroGen->PortaNonSimulata(porta);
}

void ApriPaginaInclinometro(TApp& app, ServiziProgramma& s, QWidget* parent)
{
    if (!app.Attrezzo || !s.Inclinometri.InclinometroGen)
        return;
    F_SetInclinometro(*app.Attrezzo, *s.Inclinometri.InclinometroGen, portiDelProgramma(app.Programma), parent);
}

} // namespace velkor
