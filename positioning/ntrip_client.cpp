#include "positioning/ntrip_client.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/credenziali.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "platform/tcp_client.h"
#include "positioning/correzioni_ntrip.h"
#include "positioning/ntrip_protocollo.h"

namespace velkor {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kSezioneNtripClient = "MountPoint";

std::uint16_t portaTcp(std::int32_t p) { return p > 0 && p <= 65535 ? static_cast<std::uint16_t>(p) : 0; }

} // namespace

std::string TestoErroreNtrip(ErroreNtrip e, std::string_view dettaglio)
{
    std::string t;
    switch (e) {
    case ErroreNtrip::Nessuno:
        return {};
    case ErroreNtrip::Connessione:
        t = "NTRIP: the caster cannot be reached";
        break;
    case ErroreNtrip::NonAutorizzato:
        t = "NTRIP: user name or password refused by the caster";
        break;
    case ErroreNtrip::MountPointIgnoto:
        t = "NTRIP: the caster does not know the mount point";
        break;
    case ErroreNtrip::Risposta:
        t = "NTRIP: unexpected answer from the caster";
        break;
    case ErroreNtrip::Chiusa:
        t = "NTRIP: the caster closed the connection";
        break;
    case ErroreNtrip::NessunDato:
        t = "NTRIP: no corrections from the caster";
        break;
    case ErroreNtrip::MountPointNonValido:
        t = "NTRIP: the mount point name is not valid";
        break;
    }
    if (!dettaglio.empty()) {
        t += " (";
        t += dettaglio;
        t += ')';
    }
    return t;
}

TMountPoint::TMountPoint(CorrezioniNtrip& correzioni, std::filesystem::path fileImpostazioni,
                         ArchivioCredenziali& credenziali, MountPointHooks hooks, TempiNtrip tempi)
    : correzioni_(correzioni), file_(std::move(fileImpostazioni)), credenziali_(credenziali),
      hooks_(std::move(hooks)), tempi_(std::move(tempi))
{
    if (tempi_.Ritardi.empty())
        tempi_.Ritardi.push_back(std::chrono::seconds(1));
    Importa();
}

TMountPoint::~TMountPoint()
{
    SegnalaArresto();
    {
        std::lock_guard c(controllo_);
        if (thread_.joinable())
            thread_.join();
    }
    Esporta();
}

void TMountPoint::Importa()
{
    IniFile ini;
    if (!ini.load(file_)) {
        VKSalvaLOGErrori("The NTRIP settings could not be read from " + file_.string());
        return;
    }
    ParametriMountPoint p;
    const bool abilitato = ini.readBool(kSezioneNtripClient, "Abilitato", false);
    p.Name = ini.readString(kSezioneNtripClient, "Name", "");
    p.Base = ini.readString(kSezioneNtripClient, "MountPoint", "");
    p.Server = ini.readString(kSezioneNtripClient, "Server", "");
    p.Port = ini.readInt(kSezioneNtripClient, "Port", 0);
    p.UserName = ini.readString(kSezioneNtripClient, "UserName", "");
    const std::string chiaro = ini.readString(kSezioneNtripClient, "Password", "");
    if (!chiaro.empty()) {
        // An old plain password: into the store, then blank in the file,
        // both under the file's lock; it stays where it was when the store
        // cannot be written, so nothing is lost.
        std::string errore;
        const bool ok = IniFile::update(file_, [&](IniFile& f) {
            const std::string v = f.readString(kSezioneNtripClient, "Password", "");
            if (v.empty())
                return;
            p.Password = v;
            if (credenziali_.Scrivi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiMountPoint, v, &errore))
                f.writeString(kSezioneNtripClient, "Password", "");
        }, &errore);
        if (!ok || !errore.empty())
            VKSalvaLOGErrori("The NTRIP password could not be moved into the credentials store: " + errore);
    } else {
        p.Password = credenziali_.Leggi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiMountPoint).value_or("");
    }
    {
        std::lock_guard lock(m_);
        par_ = std::move(p);
    }
    abilitato_.store(abilitato);
    correzioni_.Abilitato.store(abilitato);
}

bool TMountPoint::Esporta()
{
    if (file_.empty())
        return false;
    const ParametriMountPoint p = Parametri();
    const bool abilitato = abilitato_.load();
    std::string errore;
    bool ok = true;
    if (p.Password.empty())
        ok = credenziali_.Elimina(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiMountPoint, &errore);
    else
        ok = credenziali_.Scrivi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiMountPoint, p.Password, &errore);
    if (!ok)
        VKSalvaLOGErrori("The NTRIP password could not be stored: " + errore);
    const bool ini = IniFile::update(file_, [&](IniFile& f) {
        f.writeBool(kSezioneNtripClient, "Abilitato", abilitato);
        f.writeString(kSezioneNtripClient, "Name", p.Name);
        f.writeString(kSezioneNtripClient, "MountPoint", p.Base);
        f.writeString(kSezioneNtripClient, "Server", p.Server);
        f.writeInt(kSezioneNtripClient, "Port", p.Port);
        f.writeString(kSezioneNtripClient, "UserName", p.UserName);
        f.writeString(kSezioneNtripClient, "Password", ""); // kept in the credentials store
    }, &errore);
    if (!ini)
        VKSalvaLOGErrori("The NTRIP settings could not be written: " + errore);
    return ok && ini;
}

void TMountPoint::Abilitazione(bool attiva)
{
    {
        std::lock_guard lock(m_);
        riconnetti_ = false;
        gga_.clear();
    }
    if (attiva == abilitato_.load())
        return;
    abilitato_.store(attiva);
    correzioni_.Abilitato.store(attiva);
    if (attiva) {
        avviaThread();
    } else {
        SegnalaArresto();
    }
}

void TMountPoint::Avvia()
{
    if (abilitato_.load())
        avviaThread();
}

void TMountPoint::avviaThread()
{
    std::lock_guard c(controllo_);
    // At most one worker: the one still finishing is waited for first.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    {
        std::lock_guard lock(m_);
        finito_ = false;
    }
    threadEnabled_.store(true);
    correzioni_.ThreadEnabled.store(true);
    thread_ = std::jthread([this](std::stop_token st) { Esegui(st); });
}

void TMountPoint::SegnalaArresto()
{
    threadEnabled_.store(false);
    correzioni_.ThreadEnabled.store(false);
    std::lock_guard c(controllo_);
    if (thread_.joinable())
        thread_.request_stop();
}

bool TMountPoint::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    {
        std::unique_lock lock(m_);
        if (!cv_.wait_until(lock, scadenza, [this] { return finito_; }))
            return false;
    }
    std::lock_guard c(controllo_);
    if (thread_.joinable())
        thread_.join();
    return true;
}

void TMountPoint::ImpostaStringaDaInviare(std::string_view gga)
{
    if (!threadEnabled_.load() || CaricamentoGGA(gga).empty())
        return;
    std::lock_guard lock(m_);
    gga_.assign(gga);
}

std::string TMountPoint::StringaDaInviare() const
{
    std::lock_guard lock(m_);
    return gga_;
}

std::vector<std::string> TMountPoint::ListaBasi() const
{
    std::lock_guard lock(m_);
    return listaBasi_;
}

void TMountPoint::RichiediTabella()
{
    {
        std::lock_guard lock(m_);
        listaBasi_.clear();
        tabellaRichiesta_ = true;
        riconnetti_ = true;
    }
    cv_.notify_all();
}

ParametriMountPoint TMountPoint::Parametri() const
{
    std::lock_guard lock(m_);
    return par_;
}

void TMountPoint::Salvataggio(const ParametriMountPoint& p)
{
    {
        std::lock_guard lock(m_);
        par_ = p;
        riconnetti_ = true;
    }
    cv_.notify_all();
}

void TMountPoint::Riconnetti()
{
    {
        std::lock_guard lock(m_);
        riconnetti_ = true;
    }
    cv_.notify_all();
}

StatoNtrip TMountPoint::Stato() const
{
    std::lock_guard lock(m_);
    return stato_;
}

bool TMountPoint::attendi(std::stop_token& st, Clock::time_point fine, bool svegliaSuRiconnetti)
{
    std::unique_lock lock(m_);
    cv_.wait_until(lock, st, fine, [&] { return svegliaSuRiconnetti && riconnetti_; });
    return !st.stop_requested();
}

void TMountPoint::pubblica(FaseNtrip f)
{
    std::lock_guard lock(m_);
    stato_.Fase = f;
}

void TMountPoint::errore(ErroreNtrip e, std::string dettaglio)
{
    bool nuovo = false;
    {
        std::lock_guard lock(m_);
        stato_.Errore = e;
        stato_.Dettaglio = dettaglio;
        nuovo = e != segnalato_;
        segnalato_ = e;
    }
    if (nuovo && hooks_.Messaggio)
        hooks_.Messaggio(TestoErroreNtrip(e, dettaglio));
}

void TMountPoint::Esegui(std::stop_token st)
{
    platform::TcpClient tcp;
    const platform::DomandaArresto ferma = [&st] { return st.stop_requested(); };
    std::array<std::uint8_t, kNtripMaxLettura> buf{};
    std::size_t tentativi = 0; // failures in a row, for the back-off

    auto attesaDopoErrore = [&] {
        const auto r = tempi_.Ritardi[std::min(tentativi, tempi_.Ritardi.size() - 1)];
        ++tentativi;
        {
            std::lock_guard lock(m_);
            stato_.Fase = FaseNtrip::Attesa;
            stato_.ProssimoTentativo = r;
            stato_.Fallimenti = static_cast<std::uint32_t>(tentativi);
        }
        tcp.chiudi();
        attendi(st, Clock::now() + r, true);
    };
    auto consegna = [&](std::span<const std::uint8_t> blocco) {
        if (blocco.empty())
            return;
        const auto [gps2, gps3] = hooks_.AntenneAttive ? hooks_.AntenneAttive() : std::pair{false, false};
        correzioni_.Distribuisci(blocco, gps2, gps3);
        tentativi = 0;
        std::lock_guard lock(m_);
        stato_.ByteRicevuti += blocco.size();
        ++stato_.Blocchi;
        stato_.Errore = ErroreNtrip::Nessuno;
        stato_.Dettaglio.clear();
        stato_.Fallimenti = 0;
        segnalato_ = ErroreNtrip::Nessuno;
    };

    while (!st.stop_requested()) {
        ParametriMountPoint p;
        bool tabella = false;
        {
            std::lock_guard lock(m_);
            riconnetti_ = false;
            p = par_;
            tabella = tabellaRichiesta_;
        }
        if (!tabella && !NomeMountPointValido(p.Base)) {
            if (!p.Base.empty())
                errore(ErroreNtrip::MountPointNonValido, {});
            pubblica(FaseNtrip::NessunMountPoint);
            // Nothing to ask for until the settings change.
            attendi(st, Clock::now() + tempi_.Passo * 60, true);
            continue;
        }

        pubblica(FaseNtrip::Connessione);
        std::string motivo;
        if (!tcp.connetti(p.Server, portaTcp(p.Port), tempi_.Connessione, ferma, &motivo)) {
            if (st.stop_requested())
                break;
            errore(ErroreNtrip::Connessione, motivo);
            attesaDopoErrore();
            continue;
        }
        {
            std::lock_guard lock(m_);
            ++stato_.Connessioni;
        }
        const std::string richiesta = tabella ? RichiestaTabella() : RichiestaMountPoint(p.Base, p.UserName, p.Password);
        if (!tcp.invia(richiesta, tempi_.Invio, ferma)) {
            if (st.stop_requested())
                break;
            errore(ErroreNtrip::Chiusa, {});
            attesaDopoErrore();
            continue;
        }

        // The answer's header (and for a source table, the whole table):
        // read until it is complete or the caster closes, within the limit.
        pubblica(tabella ? FaseNtrip::Tabella : FaseNtrip::Risposta);
        std::string risposta;
        RispostaNtrip r;
        bool chiusa = false;
        const auto limite = Clock::now() + tempi_.Risposta;
        for (;;) {
            r = AnalizzaRisposta(risposta, chiusa);
            const bool tabellaIntera = r.Tipo == TipoRisposta::Tabella && (TabellaCompleta(risposta) || chiusa);
            if (chiusa || tabellaIntera || (r.Tipo != TipoRisposta::Incompleta && r.Tipo != TipoRisposta::Tabella))
                break;
            if (risposta.size() > kNtripMaxTabella)
                break;
            const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now());
            if (resto.count() <= 0)
                break;
            std::size_t n = 0;
            const auto esito = tcp.ricevi(buf, &n, resto, ferma);
            if (esito == platform::EsitoLetturaTcp::Dati)
                risposta.append(reinterpret_cast<const char*>(buf.data()), n);
            else if (esito == platform::EsitoLetturaTcp::Tempo || esito == platform::EsitoLetturaTcp::Fermata)
                break;
            else
                chiusa = true;
        }
        if (st.stop_requested())
            break;

        if (tabella) {
            {
                std::lock_guard lock(m_);
                tabellaRichiesta_ = false; // asked once; the mount point comes next either way
            }
            if (r.Tipo == TipoRisposta::Tabella) {
                auto lista = ListaBasiDaTabella(risposta);
                std::lock_guard lock(m_);
                listaBasi_ = std::move(lista);
                tcp.chiudi();
                continue;
            }
            // Anything else is no table, even a stream.
            if (r.Tipo == TipoRisposta::NonAutorizzato)
                errore(ErroreNtrip::NonAutorizzato, r.Stato);
            else if (risposta.empty())
                errore(chiusa ? ErroreNtrip::Chiusa : ErroreNtrip::Risposta, chiusa ? std::string() : "no answer");
            else
                errore(ErroreNtrip::Risposta, r.Stato);
            attesaDopoErrore();
            continue;
        }
        switch (r.Tipo) {
        case TipoRisposta::Flusso:
            break;
        case TipoRisposta::Tabella:
            errore(ErroreNtrip::MountPointIgnoto, p.Base);
            break;
        case TipoRisposta::NonAutorizzato:
            errore(ErroreNtrip::NonAutorizzato, r.Stato);
            break;
        case TipoRisposta::NonTrovato:
            errore(ErroreNtrip::MountPointIgnoto, r.Stato);
            break;
        case TipoRisposta::Altro:
            if (risposta.empty())
                errore(ErroreNtrip::Chiusa, {});
            else
                errore(ErroreNtrip::Risposta, r.Stato);
            break;
        case TipoRisposta::Incompleta:
            if (risposta.empty() && chiusa)
                errore(ErroreNtrip::Chiusa, {});
            else
                errore(ErroreNtrip::Risposta, risposta.empty() ? std::string("no answer") : r.Stato);
            break;
        }
        if (r.Tipo != TipoRisposta::Flusso) {
            attesaDopoErrore();
            continue;
        }

        // The stream. Bytes that came with the header are corrections too.
        pubblica(FaseNtrip::Flusso);
        if (r.InizioDati < risposta.size()) {
            const std::string_view resto = std::string_view(risposta).substr(r.InizioDati);
            consegna(std::span(reinterpret_cast<const std::uint8_t*>(resto.data()), resto.size()));
        }
        if (chiusa) {
            errore(ErroreNtrip::Chiusa, {});
            attesaDopoErrore();
            continue;
        }
        auto prossimo = Clock::now();
        bool fallito = false;
        while (!st.stop_requested()) {
            if (!attendi(st, prossimo, true))
                break;
            {
                std::lock_guard lock(m_);
                if (riconnetti_)
                    break;
            }
            prossimo = std::max(prossimo + tempi_.Passo, Clock::now());
            std::string gga;
            {
                std::lock_guard lock(m_);
                gga.swap(gga_);
            }
            if (!gga.empty() && !tcp.invia(CaricamentoGGA(gga), tempi_.Invio, ferma)) {
                if (!st.stop_requested())
                    errore(ErroreNtrip::Chiusa, {});
                fallito = true;
                break;
            }
            std::size_t n = 0;
            const auto esito = tcp.ricevi(buf, &n, tempi_.Dati, ferma);
            if (esito == platform::EsitoLetturaTcp::Fermata)
                break;
            if (esito == platform::EsitoLetturaTcp::Dati) {
                consegna(std::span(buf.data(), n));
            } else {
                errore(esito == platform::EsitoLetturaTcp::Tempo ? ErroreNtrip::NessunDato : ErroreNtrip::Chiusa, {});
                fallito = true;
                break;
            }
        }
        tcp.chiudi();
        if (fallito)
            attesaDopoErrore();
    }
    tcp.chiudi();
    {
        std::lock_guard lock(m_);
        stato_.Fase = FaseNtrip::Spento;
        finito_ = true;
    }
    cv_.notify_all();
}

} // namespace velkor
