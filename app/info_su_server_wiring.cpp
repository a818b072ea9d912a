#include "app/info_su_server_wiring.h"

#include "app/industria40_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/gruppi_dispositivi.h"
#include "core/ini_file.h"
#include "core/lavoro.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "core/servizi_dispositivi.h"
#include "core/stato_shell.h"
#include "core/strumento.h"
#include "devices/industria40.h"
#include "devices/profili_industria40.h"
#include "jobs/tempo_lavorazione.h"
#include "platform/file_system.h"
#include "platform/local_address.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

// The Ethernet boards at place 1 and 2 among the boards in use.
std::array<std::string, 2> identitaSchede(const TIndustria40& ind)
{
    std::array<std::string, 2> out;
    for (int slot = 1; slot <= 4; ++slot) {
        const std::string porta = ind.Porta(slot);
        if (porta.empty() || !TIndustria40::PortaEthernet(porta))
            continue;
        const int pos = ind.PosizionePorta(porta);
        if (pos == 1 || pos == 2)
            out[static_cast<std::size_t>(pos - 1)] = porta;
    }
    return out;
}

TotaliProfili totaliProfili()
{
    TotaliProfili t;
    const auto d = serviziDispositivi(); // held while the profiles are read
    if (!d)
        return t;
    if (const auto* f = dynamic_cast<const TIndRaccogliFrutta*>(d->IndRaccogliFruttaGen.get()); f && f->ThreadAttivo())
        t.Kili = f->Kili();
    if (const auto* r = dynamic_cast<const TIndRotopressa*>(d->IndRotopressaGen.get()); r && r->ThreadAttivo())
        t.Balle = r->BalleTotale();
    if (const auto* p = dynamic_cast<const TIndPiantatrice*>(d->IndPiantatriceGen.get()); p && p->ThreadAttivo())
        t.Piante = p->PianteTotale();
    return t;
}

TInfoSuServer::Fonti fontiProgramma(TApp& a, ServiziProgramma& s)
{
    TInfoSuServer::Fonti f;
    f.Industria40Attivo = [] { return Industria40AttivoProgramma(); };
    f.Schermo = [&s] { return s.Telemetria.Schermo ? s.Telemetria.Schermo() : SchermoTelemetria{}; };
    f.LatLonGradi = [&a]() -> std::optional<std::pair<double, double>> {
        if (!a.Strumento)
            return std::nullopt;
        const GnssSnapshot g = a.Strumento->Snapshot();
        return std::make_pair(g.StatoGPS.LatitSesDec, g.StatoGPS.LongiSesDec);
    };
    f.IdTerminale = [] { return statoShell().IdTerminale.get(); };
    f.NomeMacchina = [&a] {
        const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
        return t ? t->Macchina : std::string();
    };
    f.Attrezzo = [&a] {
        const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
        return t ? t->Attrezzatura : std::string();
    };
    f.IpLocale = [] { return platform::firstLocalIpv4(); };
    f.IpBox = [&s] { return s.Industria40 ? identitaSchede(*s.Industria40) : std::array<std::string, 2>{}; };
    f.Lavoro = [&a] {
        LavoroTelemetria w;
        if (const auto l = a.Lavoro.Leggi()) {
            w.Aperto = true;
            w.Nome = l->Nome;
            w.TipoLav = l->TipoLav;
            w.TipoMat = l->TipoMat;
            w.Area = l->Area;
            w.AreaFatta = l->AreaFatta.load();
            w.Perimetro = l->Perimetro;
            w.DistFatta = l->DistFatta.load();
            w.Larghezza = l->Campitor.LargMax;
        }
        return w;
    };
    f.Tempi = [&s] {
        TempiTelemetria t;
        if (const TTempoLavorazione* c = s.TempoLavorazione.get()) {
            t.SecLavoro = c->SecLavoro.load();
            t.SecAnno = c->SecAnno.load();
            t.SecMese = c->SecMese.load();
            t.SecGiorno = c->SecGiorno.load();
            t.SecGenerale = c->SecGenerale.load();
        }
        return t;
    };
    f.Sensori = [&s]() -> std::shared_ptr<const ListeSensori> {
        return s.Industria40 ? s.Industria40->Sensori() : nullptr;
    };
    f.PosizionePorta = [&s](std::string_view porta) {
        return s.Industria40 ? s.Industria40->PosizionePorta(porta) : 0;
    };
    f.Totali = [] { return totaliProfili(); };
    f.ScriviExtra = [&a](const ExtraLavoro& e) {
        // The exclusive hold pauses the drawing: only for a change.
        if (const auto l = a.Lavoro.Leggi()) {
            const TWork& w = *l;
            if (w.ExtraInclin == e.Inclin && w.ExtraVolt == e.Volt && w.ExtraPress == e.Press &&
                w.ExtraPross == e.Pross && w.ExtraUltras == e.Ultras && w.ExtraInclMtr == e.InclMtr &&
                w.ExtraLitri == e.Litri && w.ExtraLivello == e.Livello && w.ExtraSezione == e.Sezione &&
                w.ExtraTemps == e.Temps && w.ExtraGasolio == e.Gasolio && w.ExtraCont == e.Cont &&
                w.ExtraKili == e.Kili && w.ExtraBalle == e.Balle && w.ExtraPiante == e.Piante)
                return;
        }
        if (auto l = a.Lavoro.Scrivi()) {
            l->ExtraInclin = e.Inclin;
            l->ExtraVolt = e.Volt;
            l->ExtraPress = e.Press;
            l->ExtraPross = e.Pross;
            l->ExtraUltras = e.Ultras;
            l->ExtraInclMtr = e.InclMtr;
            l->ExtraLitri = e.Litri;
            l->ExtraLivello = e.Livello;
            l->ExtraSezione = e.Sezione;
            l->ExtraTemps = e.Temps;
            l->ExtraGasolio = e.Gasolio;
            l->ExtraCont = e.Cont;
            l->ExtraKili = e.Kili;
            l->ExtraBalle = e.Balle;
            l->ExtraPiante = e.Piante;
        }
    };
    f.Arresto = &s.Telemetria.Arresto;
    return f;
}

} // namespace

int EsitoServerProgramma(const ServiziProgramma& s)
{
    int esito = 0;
    if (s.Server.LavoriSuServer && s.Server.LavoriSuServer->Abilitato())
        esito = s.Server.LavoriSuServer->InvioRiuscito();
    const TInfoSuServer* t = s.Telemetria.InfoSuServer.get();
    if (t && t->Abilitato() && esito >= 0 && t->InvioRiuscito() != 0 && Industria40AttivoProgramma())
        esito = t->InvioRiuscito();
    return esito;
}

void SalvaImpostazioniTelemetria(TApp& a, ServiziProgramma& s, const ImpostazioniInfoSuServer& imp)
{
    if (!s.Telemetria.InfoSuServer || !s.Telemetria.Credenziali)
        return;
    s.Telemetria.InfoSuServer->ImpostaImpostazioni(imp);
    if (!ScriviImpostazioniInfoSuServer(a.Programma.fileImpostazioni(), *s.Telemetria.Credenziali,
                                        s.Telemetria.InfoSuServer->Impostazioni()))
        VKSalvaLOGErrori("The telemetry settings could not be written");
}

bool TelemetriaAbilitata(const ServiziProgramma& s)
{
    return s.Telemetria.InfoSuServer && s.Telemetria.InfoSuServer->Abilitato();
}

void AbilitaTelemetria(ServiziProgramma& s, bool si)
{
    if (s.Telemetria.InfoSuServer)
        s.Telemetria.InfoSuServer->Abilitazione(si);
}

std::string NomeUtenteTelemetria(const ServiziProgramma& s)
{
    ImpostazioniInfoSuServer imp;
    if (s.Telemetria.InfoSuServer)
        imp = s.Telemetria.InfoSuServer->Impostazioni();
    for (const std::string& n : {imp.Utente, imp.CodUtente, statoShell().IdTerminale.get()})
        if (std::string b = platform::safeBaseName(n); !b.empty())
            return b;
    return {};
}

bool CaricaPezzoInfSuServerProgramma(TApp& a, ServiziProgramma& s)
{
    const auto stato = a.Attrezzo ? a.Attrezzo->Stato() : nullptr;
    const auto t = stato ? stato->Corrente() : nullptr;
    if (!t || !t->GuidaAutomaticaDev.SendInfo)
        return false;
    const std::string utente = NomeUtenteTelemetria(s);
    if (utente.empty())
        return false;
    IniFile dravine;
    if (!dravine.load(a.Programma.DirDrv / std::string(kFileAttrezzi)))
        return false;
    const std::string tool = "TOOL" + std::to_string(stato->ListaIndexAttrezzoCorrente + 1);
    IniFile out;
    for (const std::string& sezione : dravine.sections()) {
        if (sezione.substr(0, sezione.find('_')) != tool)
            continue;
        for (const std::string& chiave : dravine.keys(sezione)) {
            const std::size_t u = chiave.find('_');
            if (u != std::string::npos && chiave.substr(0, u) == "GuidaAuto")
                out.writeString("GuidaAuto", chiave.substr(u + 1), dravine.readString(sezione, chiave, ""));
        }
    }
    const std::filesystem::path file = a.Programma.DirDrv / (utente + ".INI");
    if (!out.save(file))
        return false;
    ContestoServer c = ContestoServerDa(s.Server);
    platform::FtpAccount account = c.Server.Account;
    // At exit: a short bound of its own.
    account.connectTimeout = std::min(account.connectTimeout, std::chrono::milliseconds(5000));
    account.stallTimeout = std::min(account.stallTimeout, std::chrono::milliseconds(5000));
    bool ok = false;
    if (!account.host.empty()) {
        platform::FtpClient ftp(std::move(account));
        ok = ftp.upload(file, c.Server.NomeDirServer + "Settaggi GuidaAuto/" + utente + ".INI");
        if (!ok)
            VKSalvaLOGErrori("The autosteer settings were not sent: " + ftp.lastError());
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return ok;
}

void RegistraInfoSuServer(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema passo;
    passo.Nome = "InfoSuServer";
    passo.Posto = PassoCreazione::InfoSuServer;
    passo.Crea = [&s](TApp& a) {
        ServiziTelemetria& t = s.Telemetria;
        const ProgramState& p = a.Programma;
        t.Credenziali = std::make_unique<ArchivioCredenziali>(p.Directory / std::string(kNomeFileCredenziali));
        MigraPasswordInfoSuServer(p.fileImpostazioni(), *t.Credenziali);
        IniFile ini;
        if (!ini.load(p.fileImpostazioni()))
            VKSalvaLOGErrori("The telemetry settings could not be read from " + p.fileImpostazioni().string());
        ImpostazioniInfoSuServer imp = LeggiImpostazioniInfoSuServer(ini, *t.Credenziali, statoShell().IdTerminale.get());
        t.Arresto.store(false);
        t.InfoSuServer = std::make_unique<TInfoSuServer>(p.DirTmp, fontiProgramma(a, s), std::move(imp));
    };
    passo.Ordine = OrdineAvvio::InfoSuServer;
    passo.Avvia = [&s](TApp&) {
        if (s.Telemetria.InfoSuServer)
            s.Telemetria.InfoSuServer->Avvia();
    };
    passo.SegnalaArresto = [&s](TApp&) {
        s.Telemetria.Arresto.store(true);
        platform::ftpStopTransfers(s.Telemetria.Arresto);
        if (s.Telemetria.InfoSuServer)
            s.Telemetria.InfoSuServer->SegnalaArresto();
    };
    passo.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        return !s.Telemetria.InfoSuServer || s.Telemetria.InfoSuServer->AttendiArresto(scadenza);
    };
    passo.Libera = [&s](TApp& a) {
        ServiziTelemetria& t = s.Telemetria;
        if (t.InfoSuServer && t.Credenziali &&
            !ScriviImpostazioniInfoSuServer(a.Programma.fileImpostazioni(), *t.Credenziali, t.InfoSuServer->Impostazioni()))
            VKSalvaLOGErrori("The telemetry settings could not be written");
        t.InfoSuServer.reset();
        t.Credenziali.reset();
    };
    r.Registra(std::move(passo));
}

} // namespace velkor
