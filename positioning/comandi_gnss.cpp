#include "positioning/comandi_gnss.h"

#include <cmath>
#include <vector>

#include "core/canali.h"
#include "core/stringhe.h"
#include "positioning/checksum_dispositivi.h"

namespace velkor {

namespace {

std::vector<std::string_view> parole(std::string_view s)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == ' ') {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string GestioneMessaggiLogGPOntime(std::string_view Dati, int frequenza)
{
    const auto w = parole(Dati);
    if (w.size() != 4)
        return std::string(Dati);
    std::string p1 = Upper(w[0]), p2 = Upper(w[1]), p3 = Upper(w[2]), p4 = Upper(w[3]);
    if (p1 != "LOG" || !(p2.rfind("GP", 0) == 0 || p2 == "HEADINGA") || p3 != "ONTIME")
        return std::string(Dati);
    const double periodo = FVal(p4);
    if (periodo < 0.0000001)
        return std::string(Dati);

    const int f = frequenza < 1 ? 1 : frequenza;
    if (f > 1) {
        const double d = periodo / f;
        if (d < 0.075)
            p4 = "0.05";
        else if (d > 0.075 && d < 0.15)
            p4 = "0.1";
        else if (d > 0.15 && d < 0.25)
            p4 = "0.2";
        else if (d > 0.25 && d < 0.75)
            p4 = "0.5";
        else if (d > 0.75 && d < 2.0e9)
            p4 = std::to_string(static_cast<long long>(std::nearbyint(d)));
        // Exactly at a step: the period stays as written.
    }
    return p1 + " " + p2 + " " + p3 + " " + p4;
}

std::string RigaPerRicevitore(std::string_view Dati, int frequenza)
{
    if (Dati.empty())
        return {};
    return AggiungiChecksumNMEA(GestioneMessaggiLogGPOntime(Dati, frequenza)) + "\r\n";
}

std::optional<std::string> CadenzaComandi::Prossima(TZRCanalCom& canal, platform::Tick ora,
                                                     std::uint32_t attesaNormale, bool* prelevata)
{
    if (prelevata)
        *prelevata = false;
    if (canal.MsgToSend.Vuota())
        return std::nullopt;
    const std::uint32_t attesa = attesaSpeciale_ ? canal.MsgToSend_Wait.load() : attesaNormale;
    if (platform::ticksBetween(canal.MsgToSend_Last.load(), ora) <= attesa)
        return std::nullopt;
    auto riga = canal.MsgToSend.Preleva();
    if (!riga)
        return std::nullopt;
    if (prelevata)
        *prelevata = true;
    canal.MsgToSend_Last.store(ora);

    if (riga->rfind(kSleepPort, 0) == 0) {
        const std::int32_t ms = LVal(std::string_view(*riga).substr(kSleepPort.size()));
        canal.MsgToSend_Wait.store(ms > 0 ? static_cast<std::uint32_t>(ms) : 0u);
        attesaSpeciale_ = true;
        return std::nullopt;
    }
    attesaSpeciale_ = false;
    canal.MsgToSend_Wait.store(attesaNormale);
    if (trim(*riga).empty())
        return std::nullopt;
    return riga;
}

} // namespace velkor
