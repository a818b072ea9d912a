// The utility as its program starts it: settings read from the settings
// file, the main window made from them. main() and the tests share this.
#pragma once

#include <filesystem>
#include <memory>

#include "radioutil/impostazioni_ondaset.h"
#include "radioutil/qt/fin_radio_main.h"

namespace velkor {

// The main window for the settings in `fileImpostazioni`; problems with the
// settings go to `logErrori`.
std::unique_ptr<TFinRadioSettingUtilityMain> CreaFinestraOndaset(const std::filesystem::path& fileImpostazioni,
                                                                 const LogErroriOndaset& logErrori);

// The program: application title "Radio Settings Utility", the settings of
// FileImpostazioniOndaset(), the main window shown centred; runs until it
// is closed.
int EseguiOndaset(int argc, char** argv);

} // namespace velkor
