// The program's device transport: the port pool (PorteUsate) and the LAN
// boards, with the routines the device threads of every subsystem call.
//
// The system initialisation calls ImpostaTrasportoDispositivi once the
// program folder and the settings are known and before any device thread
// starts; until then the transport works with no port names, no reports and
// the default time-outs.
#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port_resolver.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"
#include "positioning/simulazione_scheda.h"

namespace velkor {

void ImpostaTrasportoDispositivi(DeviceIoHooks hooks, platform::PortResolver resolver, OpzioniLan lan);

TPorteUsate& PorteUsate();
TSchedeLan& SchedeLan();

void ApriPorta(std::string_view Port, int BaudRate);
void ChiudiPorta(std::string_view Port);
int IndicePorta(std::string_view Port);
bool InizioComunicazione(std::string_view Port, int NumPr, std::stop_token stop = {});
void FineComunicazione(std::string_view Port);
std::vector<std::uint8_t> LetturaByteDaSeriale(std::string_view Port, int Pausa);
int ScritturaByteSuSeriale(std::string_view Port, std::span<const std::uint8_t> lp, int Pausa);
std::string LetturaDaSeriale(std::string_view Port);
int ScritturaSuSeriale(std::string_view Port, std::string_view Comando, bool CheckSum, bool ACapo);
std::string LetturaDaLan(std::string_view Address, std::string_view Status);
bool ScritturaSuLan(std::string_view Address, std::string_view Comando);

} // namespace velkor
