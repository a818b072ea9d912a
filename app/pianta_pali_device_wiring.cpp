#include "app/pianta_pali_device_wiring.h"

#include <string>
#include <utility>

#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/dispositivo_in_uso.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "guidance/bersaglio_pali.h"
#include "piledriver/indicatori_pianta_pali.h"
#include "positioning/geometria_macchina.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/implement_catalogue.h"

namespace velkor {

namespace {

ContestoEdizione edizioneIndicatori(const TApp& a)
{
    ContestoEdizione ctx;
    ctx.Lettera = a.Programma.VKLettera;
    ctx.Modalita = a.Programma.VKModalita;
    return ctx;
}

// The device `nome` of the "Dispositivi PP" group is fitted on the current
// implement.
bool indicatoreMontato(TApp& a, std::string_view nome)
{
    if (!a.Attrezzo)
        return false;
    const auto tool = a.Attrezzo->Corrente();
    if (!tool)
        return false;
    const ContestoEdizione ctx = edizioneIndicatori(a);
    for (const std::string& voce : OttieniDispAttrezzature(ctx, tool->Attrezzatura, {kCatDispositiviPP}))
        if (Upper(TRIMALL(voce)) == nome)
            return DispositivoMontato(*a.Attrezzo, ctx, LatoDispositivo::Attrezzo, kCatDispositiviPP, voce);
    return false;
}

} // namespace

void RegistraPiantaPaliDevice(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "PiantaPaliDevice";
    p.Posto = PassoCreazione::PiantaPaliGen;
    p.Crea = [&s](TApp& a) {
        if (!a.Attrezzo || !a.Strumento)
            return;
        TPiantaPaliDeviceGen::Dipendenze d;
        d.Porte = &PorteUsate();
        d.GestIncl = s.Inclinometri.GestIncl.get();
        d.Settaggi = [&a]() -> std::optional<TPiantaPaliDeviceDev> {
            const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
            if (!t)
                return std::nullopt;
            return t->PiantaPaliDeviceDev;
        };
        d.Montato = [&a](std::string_view nome) { return indicatoreMontato(a, nome); };
        d.Centramento = [&a, &s] {
            IngressiCentramento i;
            const ContestoGeometria c = ContestoGeometriaProgramma(a, s);
            const GnssSnapshot g = a.Strumento->Snapshot();
            {
                auto lettura = a.Lavoro.Leggi();
                const OffsetPalo o = VKPiantaPaliDistanzaPuntoCerchio(a.Programma, lettura.get(), g,
                                                                      PosizioneSuAttrezzo(c));
                i.X = o.X;
                i.Y = o.Y;
                i.BX = o.BX;
                i.BY = o.BY;
            }
            i.DoppioAttivo = DoppioGPSAttivo(c) && g.DoppioGPS.Attivo;
            i.DoppioPreciso = g.DoppioGPS.Preciso;
            a.Strumento->Leggi([&](const GnssRecords& r) { i.Dislivello = DoppioGPSDislivello(c, r); });
            return i;
        };
        d.InclinazioneY = [&a, &s]() -> std::optional<double> {
            const ContestoGeometria c = ContestoGeometriaProgramma(a, s);
            std::optional<double> t;
            a.Strumento->Leggi([&](const GnssRecords& r) {
                double x = 0, y = 0;
                int okX = 0, okY = 0;
                VKInclinazioniToolAsseXY(c, r, x, y, okX, okY);
                if (okY == 1)
                    t = y;
            });
            return t;
        };
        d.Messaggio = [&a](const std::string& m) { a.Programma.MessaggioAnnotazione.set(m); };
        TViewPorta* vista = a.ViewPorta.get();
        d.PiomboAssente = [vista] {
            if (vista)
                vista->FlashMsg(Trad_Fai("StrPiomboAssente"), 1, 3);
        };
        s.PiantaPaliDevice = std::make_shared<TPiantaPaliDeviceGen>(std::move(d));
        // The tool window's restart, and the information column's slot.
        s.FinestreAttrezzo.FermaPiantaPaliDevice = [&s] {
            if (s.PiantaPaliDevice)
                s.PiantaPaliDevice->DisattThread();
        };
        s.FinestreAttrezzo.AvviaPiantaPaliDevice = [&s] {
            if (s.PiantaPaliDevice)
                s.PiantaPaliDevice->AttivaThread();
        };
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::DispositiviPP,
                                  [&s] { return s.PiantaPaliDevice && s.PiantaPaliDevice->ThreadAttivo(); });
    };
    p.Ordine = OrdineAvvio::PiantaPaliDevice;
    p.Avvia = [&s](TApp&) {
        if (s.PiantaPaliDevice)
            s.PiantaPaliDevice->AttivaThread();
    };
    p.SegnalaArresto = [&s](TApp&) {
        if (s.PiantaPaliDevice)
            s.PiantaPaliDevice->SegnalaArresto();
    };
    p.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        return !s.PiantaPaliDevice || s.PiantaPaliDevice->AttendiArresto(scadenza);
    };
    p.Libera = [&s](TApp&) {
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::DispositiviPP, {});
        s.FinestreAttrezzo.FermaPiantaPaliDevice = {};
        s.FinestreAttrezzo.AvviaPiantaPaliDevice = {};
        s.PiantaPaliDevice.reset();
    };
    r.Registra(std::move(p));
}

void ContestoPiantaPaliDevice(ContestoGeometria& c, const ServiziProgramma& s)
{
    const TPiantaPaliDeviceGen* g = s.PiantaPaliDevice.get();
    if (!g)
        return;
    const StatoIndicatori st = g->Stato();
    if (!st.ThreadAttivo || !st.InclinazioneBolla)
        return;
    c.PiantaPaliDevice.Attiva = true;
    c.PiantaPaliDevice.X = {st.UsaBollaDX, st.Bolla.GradiDX, st.Bolla.InclinOKDX};
    c.PiantaPaliDevice.Y = {st.UsaBollaDY, st.Bolla.GradiDY, st.Bolla.InclinOKDY};
}

void Trad_LoadPiantaPaliDevice(Traduzioni& t)
{
    t.Trad_AddVoice("StrPiomboAssente", "Plumb bar: no tilt reading");
}

} // namespace velkor
