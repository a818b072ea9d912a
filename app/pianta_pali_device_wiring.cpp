#include "app/pianta_pali_device_wiring.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/dispositivo_in_uso.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "guidance/bersaglio_pali.h"
#include "guidance/direzioni.h"
#include "display/pannelli_pianta_pali.h"
#include "display/scena_mappa.h"
#include "piledriver/indicatori_pianta_pali.h"
#include "piledriver/pianta_pali.h"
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

CanalePannello canalePannello(const MappaCanali& m, AzCnl a)
{
    CanalePannello c;
    c.Assegnato = m[a].Assegnata();
    if (c.Assegnato) {
        c.Valore = m.StatoCanale(a);
        c.Nullo = m.CanaleNullo(a);
    }
    return c;
}

DatiAutomaticoPiantaPali datiAutomatico(const TApp& a, const ServiziProgramma& s)
{
    DatiAutomaticoPiantaPali d;
    const TPiantaPali* p = s.PiantaPali.get();
    if (!p || !p->ThreadAttivo())
        return d;
    d.ThreadAttivo = true;
    const StatoControllorePali st = p->Stato();
    const MappaCanali& m = st.Mappa;
    d.AltSxUp = canalePannello(m, AzCnl::CnlAltSxUp);
    d.AltSxDn = canalePannello(m, AzCnl::CnlAltSxDn);
    d.AltDxUp = canalePannello(m, AzCnl::CnlAltDxUp);
    d.AltDxDn = canalePannello(m, AzCnl::CnlAltDxDn);
    d.MrtlGo = canalePannello(m, AzCnl::CnlMrtlGo);
    d.MrtlRt = canalePannello(m, AzCnl::CnlMrtlRt);
    d.PisGo = canalePannello(m, AzCnl::CnlPisGo);
    d.PisRt = canalePannello(m, AzCnl::CnlPisRt);
    d.InclSx = canalePannello(m, AzCnl::CnlInclSx);
    d.InclDx = canalePannello(m, AzCnl::CnlInclDx);
    d.InclUp = canalePannello(m, AzCnl::CnlInclUp);
    d.InclDn = canalePannello(m, AzCnl::CnlInclDn);
    d.InclSxDx = canalePannello(m, AzCnl::CnlInclSxDx);
    d.InclUpDn = canalePannello(m, AzCnl::CnlInclUpDn);
    d.PosSx = canalePannello(m, AzCnl::CnlPosSx);
    d.PosDx = canalePannello(m, AzCnl::CnlPosDx);
    d.PosUp = canalePannello(m, AzCnl::CnlPosUp);
    d.PosDn = canalePannello(m, AzCnl::CnlPosDn);
    d.PosSxDx = canalePannello(m, AzCnl::CnlPosSxDx);
    d.PosUpDn = canalePannello(m, AzCnl::CnlPosUpDn);
    d.SensorMrtlOn = m[AzSens::SensorMrtlOn].Assegnata();
    d.SensorMrtlEnd = m[AzSens::SensorMrtlEnd].Assegnata();
    d.SensorPstn = m[AzSens::SensorPstn].Assegnata();
    d.MartelloMovimento = st.Automatismi.MartelloMovimento;
    d.MartelloFineCorsa = st.Automatismi.MartelloFineCorsa;
    d.PistoneRientro = st.Automatismi.PistoneRientro;
    d.PistoneFineCorsa = st.Automatismi.PistoneFineCorsa;
    d.AutomaticoAlt = p->Automatico(GruppoAuto::Alt);
    d.AutomaticoPis = p->Automatico(GruppoAuto::Pis);
    d.AutomaticoIncl = p->Automatico(GruppoAuto::Incl);
    d.AutomaticoPos = p->Automatico(GruppoAuto::Pos);
    if (const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr) {
        const TPiantaPaliDev& v = t->PiantaPaliDev;
        d.InvertiAltSx = v.InvertiAltSx;
        d.InvertiAltDx = v.InvertiAltDx;
        d.InvertiMrtlGR = v.InvertiMrtlGR;
        d.InvertiPisGR = v.InvertiPisGR;
        d.InvertiInclDX = v.InvertiInclDX;
        d.InvertiInclDY = v.InvertiInclDY;
        d.InvertiPosDX = v.InvertiPosDX;
        d.InvertiPosDY = v.InvertiPosDY;
    }
    return d;
}

DatiDistanzePiantaPali datiDistanze(TApp& a, const ServiziProgramma& s, const TDraw& t)
{
    DatiDistanzePiantaPali d;
    const int modalita = a.Programma.VKModalita;
    d.Edizione = modalita == 6 || modalita == 8;
    if (!d.Edizione || !a.Strumento)
        return d;
    const GnssSnapshot g = a.Strumento->Snapshot();
    const bool suAttrezzo = PosizioneSuAttrezzo(ContestoGeometriaProgramma(a, s));
    // The frame holds the job lock shared.
    const auto lavoro = a.Lavoro.Lock().HeldByMe() ? a.Lavoro.Work() : nullptr;
    const TWork* w = lavoro.get();
    const OffsetPalo o = VKPiantaPaliDistanzaPuntoCerchio(a.Programma, w, g, suAttrezzo);
    d.X = o.X;
    d.Y = o.Y;
    d.Z = o.Z;
    d.DistFile = a.Settings.DistFile_ABPPali.load();
    d.DistPali = a.Settings.DistPali_ABPPali.load();
    d.ScritteGrandi = a.Programma.ScritteGrandi_ABPPali.load();
    if (const auto sd = serviziDispositivi())
        if (const auto* m = dynamic_cast<const TDspDistanziometroGen*>(sd->DspDistanziometroGen.get());
            m && m->ThreadAttivo()) {
            d.Distanziometro = true;
            d.Distanza = m->Distanza();
            d.DistOK = m->DistOK();
        }
    // On which side of the screen the target lies: the heading against the
    // direction the view turns up.
    DatiDirezione dd;
    dd.Pos_Direz = t.Pos.Pos_Direz;
    dd.TipoCoord = a.ViewPorta ? a.ViewPorta->TipoCoord.load() : 0;
    dd.VKModalita = modalita;
    dd.Draw_DirGraf = a.Settings.Draw_DirGraf.load();
    dd.Draw_DirOffset = a.Programma.Draw_DirOffset.load();
    dd.EscavatoreAttivo = s.EscavatoreMcn && s.EscavatoreMcn->Abilitato();
    dd.Work = w;
    dd.LavEst = t.Pos.Pos_LavEst;
    dd.LavNord = t.Pos.Pos_LavNord;
    d.Seno = std::sin(VKTrovaDirCorrente(g, suAttrezzo) + std::numbers::pi / 2.0 - DirezioneGrafica(dd, false));
    return d;
}

} // namespace

void RegistraPannelliPiantaPali(ServiziProgramma& s, TApp& a)
{
    SovrapposizioneMappa distanze;
    distanze.Codici = CodiciDistanzePiantaPali();
    distanze.Disegna = [&a, &s](TDraw& t) {
        if (!a.ViewPorta)
            return false;
        return DisegnaDistanzePiantaPali(t, a.ViewPorta->BtnsGraf, datiDistanze(a, s, t));
    };
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DistanzePiantaPali, std::move(distanze));
    SovrapposizioneMappa automatico;
    automatico.Codici = CodiciAutomaticoPiantaPali();
    automatico.Disegna = [&a, &s](TDraw& t) {
        if (!a.ViewPorta)
            return false;
        return DisegnaAutomaticoPiantaPali(t, a.ViewPorta->BtnsGraf, t.Deps().Immagini.get(), datiAutomatico(a, s));
    };
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::AutomaticoPiantaPali, std::move(automatico));
}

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
        // What the boards' settings window shows of them: which are fitted
        // and the bubble's raw degrees for its calibration page.
        s.FinestreAttrezzo.IndicatoriPP.ModBolla = [&s] {
            if (!s.PiantaPaliDevice)
                return false;
            const StatoIndicatori st = s.PiantaPaliDevice->Stato();
            return st.ModSchedaCentramento || st.ModScheda050237;
        };
        s.FinestreAttrezzo.IndicatoriPP.ModScheda050237 = [&s] {
            return s.PiantaPaliDevice && s.PiantaPaliDevice->Stato().ModScheda050237;
        };
        s.FinestreAttrezzo.IndicatoriPP.Letture = [&s] {
            return s.PiantaPaliDevice ? s.PiantaPaliDevice->LettureBolla() : LettureAssi{};
        };
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::DispositiviPP,
                                  [&s] { return s.PiantaPaliDevice && s.PiantaPaliDevice->ThreadAttivo(); });
        RegistraPannelliPiantaPali(s, a);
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
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::DistanzePiantaPali, {});
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::AutomaticoPiantaPali, {});
        s.Famiglie.RegistraAttiva(FamigliaDispositivi::DispositiviPP, {});
        s.FinestreAttrezzo.FermaPiantaPaliDevice = {};
        s.FinestreAttrezzo.AvviaPiantaPaliDevice = {};
        s.FinestreAttrezzo.IndicatoriPP = {};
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
