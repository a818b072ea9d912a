#include "positioning/simulazione_scheda.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "core/impostazioni.h"
#include "core/stringhe.h"
#include "platform/file_system.h"

namespace velkor {

namespace {

std::string_view trimRiga(std::string_view s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

bool iniziaSezione(std::string_view riga)
{
    if (std::count(riga.begin(), riga.end(), '.') == 3)
        return true;
    return riga.size() >= 3 && Upper(riga.substr(0, 3)) == "COM";
}

} // namespace

std::string RispostaSimulata(std::string_view testoFile, std::string_view indirizzo)
{
    std::string risposta;
    std::string_view sezione;
    bool inSezione = false;
    std::size_t pos = 0;
    while (pos <= testoFile.size()) {
        std::size_t fine = testoFile.find('\n', pos);
        if (fine == std::string_view::npos)
            fine = testoFile.size();
        const std::string_view riga = trimRiga(testoFile.substr(pos, fine - pos));
        pos = fine + 1;
        if (riga.empty())
            continue;
        if (iniziaSezione(riga)) {
            sezione = riga;
            inSezione = true;
            continue;
        }
        if (inSezione && !indirizzo.empty() && sezione == indirizzo) {
            risposta.append(riga);
            risposta.append("\r\n");
        }
    }
    return risposta;
}

DeviceIoEnv::DeviceIoEnv(const Impostazioni& impostazioni, std::filesystem::path cartellaProgramma,
                         DeviceIoHooks hooks)
    : imp_(impostazioni), cartella_(std::move(cartellaProgramma)), hooks_(std::move(hooks))
{
}

DeviceIoHooks DeviceIoEnv::hooks() const
{
    std::lock_guard lock(m_);
    return hooks_;
}

void DeviceIoEnv::ImpostaHooks(DeviceIoHooks hooks)
{
    std::lock_guard lock(m_);
    hooks_ = std::move(hooks);
}

void DeviceIoEnv::ImpostaCartella(std::filesystem::path cartella)
{
    std::lock_guard lock(m_);
    cartella_ = std::move(cartella);
}

bool DeviceIoEnv::simulazione() const { return imp_.SimulScheda.load(); }

std::string DeviceIoEnv::SimulazioneScheda(std::string_view Address) const
{
    if (!simulazione() || Address.empty())
        return {};
    if (const auto h = hooks(); h.mostraStatoSimulazione)
        h.mostraStatoSimulazione();
    std::filesystem::path cartella;
    {
        std::lock_guard lock(m_);
        cartella = cartella_;
    }
    const auto file = platform::findFileIgnoringCase(cartella, "status.xml");
    if (!file)
        return {};
    const auto testo = platform::readFileBytes(*file);
    if (!testo)
        return {};
    return RispostaSimulata(*testo, Address);
}

void DeviceIoEnv::traccia(std::string_view testo) const
{
    if (const auto h = hooks(); h.traccia) {
        h.traccia(testo);
        return;
    }
    static std::mutex m;
    std::lock_guard lock(m);
    std::fwrite(testo.data(), 1, testo.size(), stderr);
    std::fflush(stderr);
}

void DeviceIoEnv::MostraDatiInviati(std::string_view Address, std::string_view Dati) const
{
    traccia("[SEND " + std::string(Address) + "]\n" + (Dati.empty() ? std::string("No Data Send") : std::string(Dati)) +
            "\n");
}

void DeviceIoEnv::MostraDatiRicevuti(std::string_view Address, std::string_view Dati) const
{
    traccia("[RECEIVE " + std::string(Address) + "]\n" +
            (Dati.empty() ? std::string("No Data Receive") : std::string(Dati)) + "\n");
}

} // namespace velkor
