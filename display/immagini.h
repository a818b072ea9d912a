// The pictures the drawn pages use: button pictures, information icons, flash
// icons, the check marks, and the start picture. They are made once at start
// (CreaTutteBmp) and only read afterwards, so the drawing thread and the
// windows share one immutable set.
//
// Each picture list is one PNG file in the program's image folder holding
// the pictures side by side (a strip), all of the list's picture size; the
// number of pictures is the strip's width over the picture width. The day
// and night lists of the 50-pixel buttons are two strips each.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/image32.h"

namespace velkor {

struct TImmagini {
    std::vector<Image32> Bmp_Check;            // IL_Check_64
    std::vector<Image32> Bmp_Contatti;         // IL_Contatti_24
    std::vector<Image32> Bmp_Device;           // IL_Device_80x72
    std::vector<Image32> Bmp_Info;             // IL_Info_40
    std::vector<Image32> Bmp_Pulsanti;         // IL_Pulsanti_80
    std::vector<Image32> Bmp_Manuale_80;       // IL_Manuale_80
    std::vector<Image32> Bmp_Manuale_40;       // IL_Manuale_40
    std::vector<Image32> Bmp_FlashIcon;        // IL_FlashIcon_256
    std::vector<Image32> Bmp_FlashIconServer;  // IL_FlashIconServer_192
    std::vector<Image32> Bmp_FlashIconSmall;   // IL_FlashIconSmall_96
    // (day, night) pairs, as many as the shorter of the two lists.
    std::vector<std::array<Image32, 2>> Bmp_PulsGraf;  // IL_PulsGraf_Day50 / _Night50
    std::vector<std::array<Image32, 2>> Bmp_PulsMod;   // IL_PulsMod_Day50 / _Night50
    std::optional<Image32> Bmp_Presentazione;

    // Picture n of the map buttons / mode buttons in the palette
    // CombineColor (0 day, 1 night); null when there is no such picture.
    const Image32* Bmp_PulsGraf_DN(int n, int CombineColor) const;
    const Image32* Bmp_PulsMod_DN(int n, int CombineColor) const;
};

// A picture list of the main window: its file in the image folder and the
// size of one picture.
struct ListaImmagini {
    std::string_view file;
    int width;
    int height;
};

// The lists, by name: "IL_Pulsanti_80" -> {"IL_Pulsanti_80.png", 80, 80} ...
const std::vector<std::pair<std::string_view, ListaImmagini>>& ListeImmagini();

// The pictures of a strip file; empty when the file is missing or unreadable,
// or its height is not the picture height.
std::vector<Image32> CaricaStriscia(const std::filesystem::path& file, int width, int height);

// Cuts a strip into pictures of the given size (a remainder narrower than a
// picture is dropped).
std::vector<Image32> TagliaStriscia(const Image32& strip, int width, int height);

// What decides the start picture.
struct TCandidatiPresentazione {
    bool Industria40Attivo = false;
    std::string Industria40Picture;  // picture name of the Industry 4.0 manager
    std::string Macchina;            // the current tool's tractor
    bool PandrelAttivo = false;      // the trial-plot seeder runs
    std::string Attrezzatura;        // the current tool's implement
    char Lettera = 'A';              // the edition letter
};

// The start picture file in the pictures folder: with an Industry 4.0 box the
// manager's picture name, or else the tractor name; while the trial-plot
// seeder runs the implement name; when none was found, "VELKOR_" + the
// edition letter. A name counts when the folder holds name + ".bmp" (any
// case), or name + ".png". Names are plain file names: one that holds a
// folder separator or "..", or is empty, is never looked up.
std::optional<std::filesystem::path> ScegliPresentazione(const std::filesystem::path& DirPictures,
                                                         const TCandidatiPresentazione& c);

// Fills every list from the image folder and loads the start picture (when a
// file is given) flattened onto white, the way the start page shows it.
std::shared_ptr<const TImmagini> CreaTutteBmp(const std::filesystem::path& cartellaImmagini,
                                              const std::optional<std::filesystem::path>& presentazione);

// The pictures of `base` (none when null) with the start picture read from
// `presentazione`; null when that file gives no picture.
std::shared_ptr<const TImmagini> ConPresentazione(const TImmagini* base,
                                                  const std::filesystem::path& presentazione);

// True when the picture is a usable 32-bit picture (every Image32 is).
bool ImgCheckPFormat(const Image32& bitmap);

} // namespace velkor
