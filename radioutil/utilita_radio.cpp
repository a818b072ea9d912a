/*
 * Lists the ports and runs the exchanges with the modem. Connetti opens the port; the two setting
 * calls write registers through the same modem_ without opening anything, so a successful Connetti
 * comes before them. All three end in leggiBlocco, which reads the block back, so the registers
 * handed to the caller are what the modem reports and not what was sent. The outcome and the log
 * lines travel in EsitoScambio.
 */
#include "radioutil/utilita_radio.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <thread>

#include "platform/serial_port_list.h"
#include "radioutil/registro_radio.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

// Between the writes of SET PARAMETERS.
constexpr auto kPausaTraComandi = std::chrono::milliseconds(10);

} // namespace

UtilitaRadio::UtilitaRadio(ConfigUtilitaRadio config) : config_(std::move(config))
{
    // Calling an empty std::function throws, so the default is set here once and leggiBlocco can
    // call it unchecked.
    if (!config_.DataOra)
        config_.DataOra = DataOraLocale;
}

std::vector<std::string> UtilitaRadio::CaricaPorte() const
{
    std::vector<std::string> nomi;
    std::vector<fs::path> coperti;
    const platform::PortResolver resolver(config_.Porte);
    for (const auto& [nome, percorso] : config_.Porte.aliases) {
        nomi.push_back(nome);
        // A name that does not resolve stays in the list; it just hides no device.
        if (auto p = resolver.resolve(nome)) {
            std::error_code ec;
            coperti.push_back(fs::weakly_canonical(*p, ec));
        }
    }
    for (const auto& d : platform::listSerialDevices(config_.SysRoot, config_.DevRoot)) {
        std::error_code ec;
        // Links are followed on both sides, so an alias that goes through a link and the device it
        // leads to compare equal.
        const fs::path reale = fs::weakly_canonical(d.devicePath, ec);
        if (std::find(coperti.begin(), coperti.end(), reale) == coperti.end())
            nomi.push_back(d.devicePath.string());
    }
    return nomi;
}

UtilitaRadio::CanaleLetto UtilitaRadio::LeggiCanale(std::string_view testo)
{
    CanaleLetto c;
    int v = 0;
    const char* fine = testo.data() + testo.size();
    const char* inizio = testo.data();
    // from_chars takes a minus but no plus. "+5" gives 5, a lone "+" is no number, and "+-5" gives
    // -5, which the range test refuses.
    if (!testo.empty() && testo.front() == '+')
        ++inizio;
    const auto [p, err] = std::from_chars(inizio, fine, v);
    // Stopping before the end means text was left over, as in "12a" or "12 ".
    if (testo.empty() || err != std::errc() || p != fine) {
        c.messaggio = "Error invalid number";
        return c;
    }
    if (v < 0 || v > kCanaleMassimo) {
        c.messaggio = "Error : 0<=Channel<=83";
        return c;
    }
    c.canale = static_cast<std::uint8_t>(v);
    return c;
}

void UtilitaRadio::leggiBlocco(EsitoScambio& e, bool EstraiInSilenzio)
{
    const std::vector<std::uint8_t> risposta = modem_.Scambia(ComandoLettura());
    // Logged before decoding, so a refused answer can still be seen in the log.
    e.Righe.push_back("HEX: " + HexPerLog(risposta));
    const auto r = DecodificaBlocco(risposta);
    if (!r) {
        e.Righe.push_back("Invalid response: data not saved");
        return;
    }
    if (EstraiInSilenzio) {
        e.Righe.push_back("BaudRate set: " + std::string(NomeBaud(r->Baud_Air_Rate)));
        e.Righe.push_back("AirRate set: " + std::string(NomeAir(r->Baud_Air_Rate)));
    } else {
        e.Righe.push_back("Channel set: " + std::to_string(r->Channel));
        e.Righe.push_back(RuoloBase(r->WORRole) ? "Role set: Trasmitter" : "Role set: Receiver");
    }
    // Set whether or not the save succeeds: a failed save shows only in its log line.
    e.Registri = r;
    e.Righe.push_back(SalvaSuFile(config_.FileRecord, *r, config_.DataOra()).riga);
}

EsitoScambio UtilitaRadio::Connetti(std::string_view nomePorta)
{
    EsitoScambio e;
    const platform::PortResolver resolver(config_.Porte);
    const auto percorso = resolver.resolve(nomePorta);
    // The resolver comes first: a name it refuses never reaches Apri.
    if (!percorso || !modem_.Apri(*percorso)) {
        e.PortaNonAperta = true;
        return e;
    }
    leggiBlocco(e, false);
    return e;
}

EsitoScambio UtilitaRadio::ImpostaCanaleRuolo(std::uint8_t canale, std::uint8_t reg3)
{
    EsitoScambio e;
    // Each write is a whole exchange: its echo is read here, not left in the
    // input where it would come before the block.
    modem_.Scambia(ComandoCanale(canale));
    std::this_thread::sleep_for(kPausaTraComandi);
    modem_.Scambia(ComandoRuolo(reg3));
    std::this_thread::sleep_for(kPausaTraComandi);
    leggiBlocco(e, false);
    return e;
}

EsitoScambio UtilitaRadio::ApplicaConfigurazioneBaudAir(std::uint8_t reg0)
{
    EsitoScambio e;
    // The echo is not examined here; the block read next shows whether the rates were taken.
    modem_.Scambia(ComandoBaudAir(reg0));
    leggiBlocco(e, true);
    return e;
}

} // namespace velkor
