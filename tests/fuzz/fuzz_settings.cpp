// Any bytes as a settings file, read by what gives it meaning above the INI
// layer; the first byte chooses the reader and the working mode:
//   0 the owned keys (VKCaricaImpostazioni) of VELKOR.INI,
//   1 the start-up keys (LeggiChiaviAvvio), first and later readings,
//   2 the serial port names (LeggiConfigPorte) and the LAN board options
//     (LeggiOpzioniLan),
//   3 the tool file (CaricaTools): every tool section with its device
//     records (DevReader, CaricaValore, the yield sensors' LeggiSensore).
// Nothing may crash or reach undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "positioning/liste_porte.h"
#include "positioning/schede_lan.h"
#include "support/cartella_prova.h"
#include "tools/tool_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t scelta = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const int modo = 1 + (scelta >> 2) % 8;

    switch (scelta % 4) {
    case 0: {
        velkor::Impostazioni settings(velkor::fuzz::fileProva("VELKOR.INI", bytes));
        velkor::ProgramState state;
        velkor::ContestoCaricamento ctx;
        ctx.VKModalita = modo;
        ctx.numeroAttrezzi = (scelta >> 5) % 4;
        velkor::VKCaricaImpostazioni(settings, state, ctx);
        break;
    }
    case 1: {
        velkor::IniFile ini;
        ini.loadBytes(bytes);
        velkor::Impostazioni settings;
        velkor::LeggiChiaviAvvio(ini, settings, true, modo);
        velkor::LeggiChiaviAvvio(ini, settings, false, modo);
        break;
    }
    case 2: {
        velkor::IniFile ini;
        ini.loadBytes(bytes);
        (void)velkor::LeggiConfigPorte(ini);
        (void)velkor::LeggiOpzioniLan(ini);
        break;
    }
    default: {
        velkor::IniFile ini;
        ini.loadBytes(bytes);
        (void)velkor::CaricaTools(ini);
        break;
    }
    }
    return 0;
}
