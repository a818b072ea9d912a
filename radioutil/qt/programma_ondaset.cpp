/*
 * Turns the settings file into a main window, giving the radio configuration to one part of it and
 * the unlock-code hash to another, then centres and shows the window and stays in the event loop
 * until Qt ends it.
 */
#include "radioutil/qt/programma_ondaset.h"

#include <QApplication>
#include <QScreen>

#include <clocale>
#include <cstdio>

namespace velkor {

std::unique_ptr<TFinRadioSettingUtilityMain> CreaFinestraOndaset(const std::filesystem::path& fileImpostazioni,
                                                                 const LogErroriOndaset& logErrori)
{
    ImpostazioniOndaset s = LeggiImpostazioniOndaset(fileImpostazioni, logErrori);
    ConfigUtilitaRadio c;
    c.FileRecord = s.FileRecord;
    c.Porte = std::move(s.Porte);
    return std::make_unique<TFinRadioSettingUtilityMain>(
        std::move(c), std::make_unique<CodiceSblocco>(std::move(s.HashCodiceSblocco), GateCodiceSblocco()));
}

int EseguiOndaset(int argc, char** argv)
{
    // Constructed before the window, as Qt widgets need it, and before setlocale, as on Unix it
    // takes the C locale from the environment.
    QApplication app(argc, argv);
    QApplication::setApplicationName("Radio Settings Utility");
    QApplication::setApplicationDisplayName("Radio Settings Utility");
    // Numbers in files never follow the locale.
    std::setlocale(LC_NUMERIC, "C");

    auto finestra = CreaFinestraOndaset(FileImpostazioniOndaset(), [](const std::string& riga) {
        std::fprintf(stderr, "Ondaset: %s\n", riga.c_str());
    });
    if (const QScreen* schermo = QGuiApplication::primaryScreen()) {
        const QRect area = schermo->availableGeometry();
        // A screen area centred at (960, 540) and a window centred at (320, 240) give the corner
        // (640, 300).
        finestra->move(area.center() - finestra->rect().center());
    }
    finestra->show();
    return app.exec();
}

} // namespace velkor
