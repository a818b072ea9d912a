/*
 * Talks to LAN I/O boards over HTTP GET. Reads and commands share one path: the board address is
 * checked, looked up among the redirections of the settings, checked again and joined to the
 * encoded page name, and only then is the request made. The options may be replaced while device
 * threads are at work, so the mutex guards them and is released before the network call. A refused
 * address and a failed request look alike to the caller: empty text or false. With the simulation
 * on, no URL is built.
 */
#include "positioning/schede_lan.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "platform/http_client.h"

namespace velkor {

namespace {

bool numeroDecimale(std::string_view s, int massimo, int& valore)
{
    // Five digits at most keep v within 99999, so it cannot overflow before the comparison with
    // massimo. valore is written only on success.
    if (s.empty() || s.size() > 5)
        return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > massimo)
        return false;
    valore = v;
    return true;
}

} // namespace

std::optional<std::string> IndirizzoSchedaValido(std::string_view Address)
{
    std::string_view host = Address;
    std::string_view port;
    if (const auto colon = Address.find(':'); colon != std::string_view::npos) {
        host = Address.substr(0, colon);
        port = Address.substr(colon + 1);
        int p = 0;
        // A colon with nothing after it is refused as an empty number, and a second colon lands in
        // the port and fails as a non-digit.
        if (!numeroDecimale(port, 65535, p) || p == 0)
            return std::nullopt;
    }
    int parti = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const std::string_view parte = host.substr(start, i - start);
            int v = 0;
            // "010" would be read as octal by some parsers: one spelling only.
            if (parte.size() > 3 || (parte.size() > 1 && parte[0] == '0') || !numeroDecimale(parte, 255, v))
                return std::nullopt;
            ++parti;
            start = i + 1;
        }
    }
    if (parti != 4)
        return std::nullopt;
    return std::string(Address);
}

std::string CodificaPercorsoUrl(std::string_view testo)
{
    static constexpr std::string_view kRiservati = "\"#<>\\^`{|}";
    std::string out;
    for (char ch : testo) {
        // Without the cast, bytes above 0x7F could be negative and miss the range test. "è" in
        // UTF-8 becomes "%C3%A8"; "%" itself passes unchanged, so escapes already present are not
        // encoded twice.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || kRiservati.find(ch) != std::string_view::npos) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

OpzioniLan LeggiOpzioniLan(const IniFile& ini)
{
    OpzioniLan o;
    constexpr std::string_view sez = "LanBoards";
    // The time-outs share the section with the addresses, so their two keys are skipped. The
    // values are stored unchecked; Url checks them at use.
    for (const auto& key : ini.keys(sez)) {
        if (key == "ConnectTimeoutMs" || key == "TotalTimeoutMs")
            continue;
        o.indirizzi[key] = ini.readString(sez, key, "");
    }
    auto ms = [&](std::string_view key, std::chrono::milliseconds def) {
        // The default is the field's initial value. A stored 50 becomes 100 and 60000 becomes
        // 30000.
        const auto v = ini.readInt(sez, key, static_cast<std::int32_t>(def.count()));
        return std::chrono::milliseconds(std::clamp(v, 100, 30000));
    };
    o.connectTimeout = ms("ConnectTimeoutMs", o.connectTimeout);
    o.totalTimeout = ms("TotalTimeoutMs", o.totalTimeout);
    return o;
}

TSchedeLan::TSchedeLan(const DeviceIoEnv& env, OpzioniLan opzioni) : env_(env), opzioni_(std::move(opzioni)) {}

void TSchedeLan::ImpostaOpzioni(OpzioniLan opzioni)
{
    std::lock_guard lock(m_);
    opzioni_ = std::move(opzioni);
}

std::optional<std::string> TSchedeLan::Url(std::string_view Address, std::string_view percorso) const
{
    if (!IndirizzoSchedaValido(Address))
        return std::nullopt;
    std::string host(Address);
    {
        std::lock_guard lock(m_);
        if (auto it = opzioni_.indirizzi.find(host); it != opzioni_.indirizzi.end())
            host = it->second;
    }
    // The replacement comes from the settings, so it must pass the same test as the address it
    // stands for.
    if (!IndirizzoSchedaValido(host))
        return std::nullopt;
    return "http://" + host + "/" + CodificaPercorsoUrl(percorso);
}

std::string TSchedeLan::LetturaDaLan(std::string_view Address, std::string_view Status)
{
    if (Address.empty() || Status.empty())
        return {};
    std::string testo;
    if (env_.simulazione()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        testo = env_.SimulazioneScheda(Address);
    } else if (const auto url = Url(Address, std::string(Status) + ".xml")) {
        platform::HttpGetOptions o;
        {
            std::lock_guard lock(m_);
            o.connectTimeout = opzioni_.connectTimeout;
            o.totalTimeout = opzioni_.totalTimeout;
        }
        auto r = platform::httpGet(*url, o);
        if (r.ok)
            testo = std::move(r.body);
    }
    // Runs after a failure too, with empty text.
    if (env_.impostazioni().VisualizzaRicezione.load())
        env_.MostraDatiRicevuti(Address, testo);
    return testo;
}

bool TSchedeLan::ScritturaSuLan(std::string_view Address, std::string_view Comando)
{
    if (Address.empty() || Comando.empty())
        return false;
    if (env_.simulazione()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Returns before the display step, so simulated commands are not shown, unlike simulated
        // reads.
        return true;
    }
    const auto url = Url(Address, Comando);
    bool ok = false;
    if (url) {
        platform::HttpGetOptions o;
        {
            std::lock_guard lock(m_);
            o.connectTimeout = opzioni_.connectTimeout;
            o.totalTimeout = opzioni_.totalTimeout;
        }
        ok = platform::httpGet(*url, o).ok;
    }
    if (env_.impostazioni().VisualizzaInvio.load())
        env_.MostraDatiInviati(Address, ok ? *url : std::string());
    return ok;
}

} // namespace velkor
