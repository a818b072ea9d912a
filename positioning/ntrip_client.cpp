#include "positioning/ntrip_client.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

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

namespace {

std::string_view titoloErrore(ErroreNtrip e)
{
    switch (e) {
    case ErroreNtrip::Nessuno:
        return {};
    case ErroreNtrip::Connessione:
        return "NTRIP: caster not reachable";
    case ErroreNtrip::NonAutorizzato:
        return "NTRIP: login refused by caster";
    case ErroreNtrip::MountPointIgnoto:
        return "NTRIP: mount point unknown";
    case ErroreNtrip::Risposta:
        return "NTRIP: unexpected caster answer";
    case ErroreNtrip::Chiusa:
        return "NTRIP: caster closed connection";
    case ErroreNtrip::NessunDato:
        return "NTRIP: no corrections arrive";
    case ErroreNtrip::MountPointNonValido:
        return "NTRIP: mount point name invalid";
    }
    return {};
}

// The reason cut into lines at blanks, each at most `larghezza` long (a
// longer word is cut), at most `righe` lines; "..." ends a reason cut short.
std::vector<std::string> aCapo(std::string_view testo, std::size_t larghezza, std::size_t righe)
{
    std::vector<std::string> out;
    std::string riga;
    std::size_t i = 0;
    while (i < testo.size()) {
        const std::size_t j = std::min(testo.find(' ', i), testo.size());
        std::string_view parola = testo.substr(i, j - i);
        i = j + 1;
        while (parola.size() > larghezza) {
            if (!riga.empty())
                out.push_back(std::exchange(riga, {}));
            out.emplace_back(parola.substr(0, larghezza));
            parola.remove_prefix(larghezza);
        }
        if (parola.empty())
            continue;
        if (riga.empty()) {
            riga = parola;
        } else if (riga.size() + 1 + parola.size() <= larghezza) {
            riga += ' ';
            riga += parola;
        } else {
            out.push_back(std::exchange(riga, std::string(parola)));
        }
    }
    if (!riga.empty())
        out.push_back(std::move(riga));
    if (out.size() > righe) {
        out.resize(righe);
        std::string& ultima = out.back();
        if (ultima.size() + 3 > larghezza)
            ultima.resize(larghezza - 3);
        ultima += "...";
    }
    return out;
}

} // namespace

std::string TestoErroreNtrip(ErroreNtrip e, std::string_view dettaglio)
{
    std::string t(titoloErrore(e));
    if (!t.empty() && !dettaglio.empty()) {
        t += " (";
        t += dettaglio;
        t += ')';
    }
    return t;
}

std::string MessaggioErroreNtrip(ErroreNtrip e, std::string_view dettaglio)
{
    std::string t(titoloErrore(e));
    if (t.empty())
        return t;
    for (const std::string& riga : aCapo(dettaglio, kNtripMaxRigaMessaggio, 3)) {
        t += '\n';
        t += riga;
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

void TMountPoint::errore(ErroreNtrip e, std::string dettaglio, const ParametriMountPoint& p)
{
    // The reason comes from the caster: should it echo the request, the
    // password still shows nowhere.
    for (const std::string& segreto : {p.Password, Base64(p.UserName + ":" + p.Password)}) {
        if (segreto.empty())
            continue;
        for (auto k = dettaglio.find(segreto); k != std::string::npos; k = dettaglio.find(segreto, k + 3))
            dettaglio.replace(k, segreto.size(), "***");
    }
    bool nuovo = false;
    {
        std::lock_guard lock(m_);
        stato_.Errore = e;
        stato_.Dettaglio = dettaglio;
        nuovo = e != segnalato_;
        segnalato_ = e;
    }
    if (!nuovo)
        return;
    if (hooks_.Messaggio)
        hooks_.Messaggio(MessaggioErroreNtrip(e, dettaglio));
    std::string riga = TestoErroreNtrip(e, dettaglio);
    riga += " - caster ";
    for (const char c : p.Server.substr(0, 256))
        riga += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    riga += ':';
    riga += std::to_string(p.Port);
    if (NomeMountPointValido(p.Base)) {
        riga += ", mount point ";
        riga += p.Base;
    }
    VKSalvaLOGErrori(riga);
}

void TMountPoint::Esegui(std::stop_token st)
{
    platform::TcpClient tcp;
    const platform::DomandaArresto ferma = [&st] { return st.stop_requested(); };
    // While streaming a read also ends early for a reconnect request.
    const platform::DomandaArresto fermaOCambia = [this, &st] {
        if (st.stop_requested())
            return true;
        std::lock_guard lock(m_);
        return riconnetti_;
    };
    std::array<std::uint8_t, kNtripMaxLettura> buf{};
    std::vector<std::uint8_t> blocco; // the whole frames of one read
    blocco.reserve(kNtripMaxLettura);
    std::size_t tentativi = 0; // failures in a row, for the back-off

    // Equal refusals in a row: the same refusal of the same profile.
    struct Rifiuto {
        ErroreNtrip errore = ErroreNtrip::Nessuno;
        std::string stato;
        ParametriMountPoint profilo;
        int volte = 0;
    } rifiuto;

    auto attesaDopoErrore = [&] {
        auto r = tempi_.Ritardi[std::min(tentativi, tempi_.Ritardi.size() - 1)];
        const bool bloccato = rifiuto.volte >= 3;
        if (bloccato)
            r = tempi_.AttesaRifiuti;
        ++tentativi;
        {
            std::lock_guard lock(m_);
            stato_.Fase = FaseNtrip::Attesa;
            stato_.ProssimoTentativo = r;
            stato_.Fallimenti = static_cast<std::uint32_t>(tentativi);
        }
        tcp.chiudi();
        if (!bloccato) {
            attendi(st, Clock::now() + r, true);
            return;
        }
        // Refused three times the same way: only a new profile (or the
        // operator's source table request) ends the wait early.
        std::unique_lock lock(m_);
        cv_.wait_until(lock, st, Clock::now() + r,
                       [&] { return tabellaRichiesta_ || par_ != rifiuto.profilo; });
    };
    auto annotaRifiuto = [&](ErroreNtrip e, const std::string& stato, const ParametriMountPoint& p) {
        if (rifiuto.volte > 0 && rifiuto.errore == e && rifiuto.stato == stato && rifiuto.profilo == p) {
            ++rifiuto.volte;
        } else {
            rifiuto = Rifiuto{e, stato, p, 1};
        }
    };
    auto consegna = [&](std::uint64_t ricevuti, std::uint64_t scartati, std::uint64_t frame) {
        const bool nuovi = !blocco.empty();
        if (nuovi) {
            const auto [gps2, gps3] = hooks_.AntenneAttive ? hooks_.AntenneAttive() : std::pair{false, false};
            correzioni_.Distribuisci(blocco, gps2, gps3);
            blocco.clear();
            tentativi = 0;
        }
        std::lock_guard lock(m_);
        stato_.ByteRicevuti += ricevuti;
        stato_.ByteScartati += scartati;
        stato_.Frame += frame;
        if (!nuovi)
            return;
        ++stato_.Blocchi;
        stato_.Errore = ErroreNtrip::Nessuno;
        stato_.Dettaglio.clear();
        stato_.Fallimenti = 0;
        segnalato_ = ErroreNtrip::Nessuno;
    };
    const DivisoreRtcm3::Consegna raccogli = [&blocco](std::span<const std::uint8_t> f) {
        blocco.insert(blocco.end(), f.begin(), f.end());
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
                errore(ErroreNtrip::MountPointNonValido, {}, p);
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
            rifiuto = {};
            errore(ErroreNtrip::Connessione, motivo, p);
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
            rifiuto = {};
            errore(ErroreNtrip::Chiusa, {}, p);
            attesaDopoErrore();
            continue;
        }

        // The answer's header (and for a source table, the whole table):
        // read until it is decided or the caster closes, within the limit.
        pubblica(tabella ? FaseNtrip::Tabella : FaseNtrip::Risposta);
        LettoreRispostaNtrip lettore(tabella);
        blocco.clear();
        const auto limite = Clock::now() + tempi_.Risposta;
        while (!lettore.Deciso()) {
            const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now());
            if (resto.count() <= 0)
                break;
            std::size_t n = 0;
            const auto esito = tcp.ricevi(buf, &n, resto, ferma);
            if (esito == platform::EsitoLetturaTcp::Dati)
                lettore.Aggiungi(std::string_view(reinterpret_cast<const char*>(buf.data()), n), raccogli);
            else if (esito == platform::EsitoLetturaTcp::Tempo || esito == platform::EsitoLetturaTcp::Fermata)
                break;
            else
                lettore.Chiudi();
        }
        if (st.stop_requested())
            break;
        const RispostaNtrip& r = lettore.Risposta();
        const bool vuota = lettore.Testo().empty();
        const bool chiusa = lettore.Chiusa();

        if (tabella) {
            blocco.clear();
            {
                std::lock_guard lock(m_);
                tabellaRichiesta_ = false; // asked once; the mount point comes next either way
            }
            if (r.Tipo == TipoRisposta::Tabella) {
                auto lista = ListaBasiDaTabella(lettore.Testo());
                std::lock_guard lock(m_);
                listaBasi_ = std::move(lista);
                tcp.chiudi();
                continue;
            }
            // Anything else is no table, even a stream.
            rifiuto = {};
            if (r.Tipo == TipoRisposta::NonAutorizzato)
                errore(ErroreNtrip::NonAutorizzato, r.Stato, p);
            else if (vuota)
                errore(chiusa ? ErroreNtrip::Chiusa : ErroreNtrip::Risposta, chiusa ? std::string() : "no answer", p);
            else
                errore(ErroreNtrip::Risposta, r.Stato, p);
            attesaDopoErrore();
            continue;
        }
        switch (r.Tipo) {
        case TipoRisposta::Flusso:
            break;
        case TipoRisposta::Tabella:
            annotaRifiuto(ErroreNtrip::MountPointIgnoto, p.Base, p);
            errore(ErroreNtrip::MountPointIgnoto, p.Base, p);
            break;
        case TipoRisposta::NonAutorizzato:
            annotaRifiuto(ErroreNtrip::NonAutorizzato, r.Stato, p);
            errore(ErroreNtrip::NonAutorizzato, r.Stato, p);
            break;
        case TipoRisposta::NonTrovato:
            annotaRifiuto(ErroreNtrip::MountPointIgnoto, r.Stato, p);
            errore(ErroreNtrip::MountPointIgnoto, r.Stato, p);
            break;
        case TipoRisposta::Altro:
            rifiuto = {};
            if (vuota)
                errore(ErroreNtrip::Chiusa, {}, p);
            else
                errore(ErroreNtrip::Risposta, r.Stato, p);
            break;
        case TipoRisposta::Incompleta:
            rifiuto = {};
            if (vuota && chiusa)
                errore(ErroreNtrip::Chiusa, {}, p);
            else
                errore(ErroreNtrip::Risposta, vuota ? std::string("no answer") : r.Stato, p);
            break;
        }
        if (r.Tipo != TipoRisposta::Flusso) {
            attesaDopoErrore();
            continue;
        }
        rifiuto = {};

        // The stream: the frames that came with the header first, then each
        // read's whole frames as soon as they are in. Once a step the GGA
        // goes up and the stream is checked for a stall: no good frame for
        // Dati is one, whatever other bytes came.
        pubblica(FaseNtrip::Flusso);
        std::uint64_t scartatiContati = 0; // dropped bytes and frames already counted
        std::uint64_t frameContati = 0;
        auto aggiorna = [&](std::uint64_t ricevuti) {
            const DivisoreRtcm3& d = lettore.Frame();
            consegna(ricevuti, d.ByteScartati() - scartatiContati, d.Frame() - frameContati);
            scartatiContati = d.ByteScartati();
            frameContati = d.Frame();
        };
        aggiorna(lettore.Frame().ByteScartati() + lettore.Frame().InAttesa() + blocco.size());
        auto ultimoFrame = Clock::now();
        if (chiusa) {
            errore(ErroreNtrip::Chiusa, {}, p);
            attesaDopoErrore();
            continue;
        }
        auto prossimo = Clock::now();
        bool fallito = false;
        while (!st.stop_requested()) {
            {
                std::lock_guard lock(m_);
                if (riconnetti_)
                    break;
            }
            auto ora = Clock::now();
            if (ora >= prossimo) {
                prossimo = std::max(prossimo + tempi_.Passo, ora);
                std::string gga;
                {
                    std::lock_guard lock(m_);
                    gga.swap(gga_);
                }
                if (!gga.empty() && !tcp.invia(CaricamentoGGA(gga), tempi_.Invio, ferma)) {
                    if (!st.stop_requested())
                        errore(ErroreNtrip::Chiusa, {}, p);
                    fallito = true;
                    break;
                }
                if (ora - ultimoFrame >= tempi_.Dati) {
                    errore(ErroreNtrip::NessunDato, {}, p);
                    fallito = true;
                    break;
                }
            }
            ora = Clock::now();
            const auto fine = std::min(prossimo, ultimoFrame + tempi_.Dati);
            const auto attesa = std::max(std::chrono::ceil<std::chrono::milliseconds>(fine - ora),
                                         std::chrono::milliseconds(1));
            std::size_t n = 0;
            const auto esito = tcp.ricevi(buf, &n, attesa, fermaOCambia);
            if (esito == platform::EsitoLetturaTcp::Tempo)
                continue;
            if (esito == platform::EsitoLetturaTcp::Fermata)
                continue; // the stop or the reconnect is seen at the top
            if (esito != platform::EsitoLetturaTcp::Dati) {
                errore(ErroreNtrip::Chiusa, {}, p);
                fallito = true;
                break;
            }
            const std::uint64_t frameprima = lettore.Frame().Frame();
            lettore.Aggiungi(std::string_view(reinterpret_cast<const char*>(buf.data()), n), raccogli);
            aggiorna(n);
            if (lettore.Frame().Frame() != frameprima)
                ultimoFrame = Clock::now();
        }
        // A frame cut short by the end of the connection is not joined to
        // the next one's bytes: the next connection has a reader of its own.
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
