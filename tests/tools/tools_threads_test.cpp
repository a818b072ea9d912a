// The tool-folder tables shared between threads: device threads and the
// drawing thread match device names while the language changes, the new-job
// page reads the pick lists while the editor rebuilds one, and the dosing
// step asks the nozzle table while the editor publishes a new one.
// labels: tools threads

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/traduzioni.h"
#include "core/translation_file.h"
#include "tools/device_names.h"
#include "tools/pick_lists.h"
#include "tools/ugelli.h"

namespace velkor {
namespace {

std::string fileLingue()
{
    TranslationFileRecord r;
    r.unit = "VKCampitor";
    r.code = "StrAutoGuide";
    r.english = "Automatic pilot";
    r.texts[0] = "Pilota automatico";
    return writeTranslationFile({r});
}

TEST(ToolsThreads, MatchingWhileTheLanguageChanges)
{
    Trad_AddVoice("StrAutoGuide", "Automatic pilot");
    const std::string lan = fileLingue();
    TAttrezzo a;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->DevMacchina[0] = "Pilota automatico";
    a.Aggiungi(std::move(t));

    RegistraNomiDispositiviTradotti(TranslationFile::fromBytes(lan));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread changer([&] {
        for (int i = 0; i < 200; ++i) {
            ListaTraduzioni().caricaDaBytes(lan, i % 2);
            RegistraNomiDispositiviTradotti(TranslationFile::fromBytes(lan));
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                if (!DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Trattore, kCatGuidaAuto,
                                      NomeGuidaAutomatica()))
                    ++wrong;  // recognised in every language once registered
                const std::string shown = NomeDispositivoVisibile("Automatic pilot");
                if (shown != "Automatic pilot" && shown != "Pilota automatico")
                    ++wrong;
            }
        });
    changer.join();
    for (auto& th : readers)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(a.Corrente()->DevMacchina[0], "Automatic pilot");
}

TEST(ToolsThreads, PickListsAndNozzlesAreReadWhileTheyChange)
{
    TListePick liste;
    TTabellaUgelli ugelli;
    ugelli.Pubblica({RUgelloTipo{"XR", {RUgelloDescr{"02", "", 0, false, {{2.0, 0.4}, {3.0, 0.5}}}}}});

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 500; ++i) {
            liste.AddListaFileLavori("W" + std::to_string(i));
            if (i % 50 == 0)
                liste.SvuotaLista(ListaPick::Lavori);
            ugelli.Pubblica({RUgelloTipo{"XR", {RUgelloDescr{"02", "", 0, false, {{2.0, 0.4}, {3.0 + i, 0.5}}}}}});
        }
        stop = true;
    });
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const auto l = liste.Liste();
            if (!l->ListaFileLavori.empty() && !l->ListaFileLavori.front().Nome.empty())
                ++bad;  // the leading entry is always there
            if (ugelli.ValoreBarOttimaleUgello("XR", "02;", 0.4) != 2.0)
                ++bad;
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
} // namespace velkor
