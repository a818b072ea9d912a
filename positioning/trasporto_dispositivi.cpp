#include "positioning/trasporto_dispositivi.h"

#include <memory>
#include <mutex>

#include "core/impostazioni.h"
#include "core/program_state.h"

namespace velkor {

namespace {

struct Trasporto {
    DeviceIoEnv env;
    TPorteUsate pool;
    TSchedeLan lan;

    Trasporto(DeviceIoHooks hooks, platform::PortResolver resolver, OpzioniLan opzioni)
        : env(impostazioni(), programState().Directory, std::move(hooks)), pool(env, std::move(resolver)),
          lan(env, std::move(opzioni))
    {
    }
};

std::mutex gMutex;
std::unique_ptr<Trasporto> gTrasporto; // never replaced: device threads hold its ports

Trasporto& trasporto()
{
    std::lock_guard lock(gMutex);
    if (!gTrasporto)
        gTrasporto = std::make_unique<Trasporto>(DeviceIoHooks{}, platform::PortResolver{}, OpzioniLan{});
    return *gTrasporto;
}

} // namespace

void ImpostaTrasportoDispositivi(DeviceIoHooks hooks, platform::PortResolver resolver, OpzioniLan lan)
{
    std::lock_guard lock(gMutex);
    if (!gTrasporto) {
        gTrasporto = std::make_unique<Trasporto>(std::move(hooks), std::move(resolver), std::move(lan));
        return;
    }
    gTrasporto->env.ImpostaHooks(std::move(hooks));
    gTrasporto->env.ImpostaCartella(programState().Directory);
    gTrasporto->pool.ImpostaRisolutore(std::move(resolver));
    gTrasporto->lan.ImpostaOpzioni(std::move(lan));
}

TPorteUsate& PorteUsate() { return trasporto().pool; }
TSchedeLan& SchedeLan() { return trasporto().lan; }

void ApriPorta(std::string_view Port, int BaudRate) { PorteUsate().ApriPorta(Port, BaudRate); }
void ChiudiPorta(std::string_view Port) { PorteUsate().ChiudiPorta(Port); }
int IndicePorta(std::string_view Port) { return PorteUsate().IndicePorta(Port); }
bool InizioComunicazione(std::string_view Port, int NumPr, std::stop_token stop)
{
    return PorteUsate().InizioComunicazione(Port, NumPr, std::move(stop));
}
void FineComunicazione(std::string_view Port) { PorteUsate().FineComunicazione(Port); }
std::vector<std::uint8_t> LetturaByteDaSeriale(std::string_view Port, int Pausa)
{
    return PorteUsate().LetturaByteDaSeriale(Port, Pausa);
}
int ScritturaByteSuSeriale(std::string_view Port, std::span<const std::uint8_t> lp, int Pausa)
{
    return PorteUsate().ScritturaByteSuSeriale(Port, lp, Pausa);
}
std::string LetturaDaSeriale(std::string_view Port) { return PorteUsate().LetturaDaSeriale(Port); }
int ScritturaSuSeriale(std::string_view Port, std::string_view Comando, bool CheckSum, bool ACapo)
{
    return PorteUsate().ScritturaSuSeriale(Port, Comando, CheckSum, ACapo);
}
std::string LetturaDaLan(std::string_view Address, std::string_view Status)
{
    return SchedeLan().LetturaDaLan(Address, Status);
}
bool ScritturaSuLan(std::string_view Address, std::string_view Comando)
{
    return SchedeLan().ScritturaSuLan(Address, Comando);
}

} // namespace velkor
