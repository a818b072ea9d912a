// The built-in catalogue of implements and of the devices each of them can
// carry, with the editions that offer every device. It is built in code (not
// read from a file) and never changes while the program runs: the tool
// settings windows offer its devices, and every device family decides from it
// whether it is in use (see tools/device_names.h).
//
// A second catalogue, of tractors, has the same layout and is empty: tractor
// devices come from fixed rules, not from the catalogue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// The device categories (the Nota of a catalogue device), and the categories
// of the fixed device names that are not in the catalogue.
inline constexpr std::string_view kCatPiantaPali = "PiantaPali";
inline constexpr std::string_view kCatDispositivi1 = "Dispositivi 1";
inline constexpr std::string_view kCatDispositivi2 = "Dispositivi 2";
inline constexpr std::string_view kCatDispositiviPP = "Dispositivi PP";
inline constexpr std::string_view kCatIndustria40 = "Industria 4.0";
inline constexpr std::string_view kCatInclinometro = "Inclinometro";
inline constexpr std::string_view kCatSezioni = "Sezioni";
inline constexpr std::string_view kCatGuidaAuto = "GuidaAuto";

// One device an implement can carry.
struct RDispositivoUsato {
    std::string Nome;                  // as offered and stored in a device slot
    std::string Nota;                  // the category
    std::vector<std::string> Lettere;  // one-letter edition codes; empty = every edition

    bool operator==(const RDispositivoUsato&) const = default;
};

// One implement of the catalogue.
struct RAttrezzaturaUsata {
    std::string Nome;  // compared without regard to case with a tool's implement
    std::string Nota;
    std::vector<std::string> Lettere;
    std::vector<RDispositivoUsato> ListaDispositiviUsati;

    bool operator==(const RAttrezzaturaUsata&) const = default;
};

// A tractor of the (empty) tractor catalogue: the same four fields.
using RMacchinaUsata = RAttrezzaturaUsata;

// A device record; `Lettere` is the edition letters written together
// ("ABCD"), each becoming one entry in the given order.
RDispositivoUsato NuovoDispositivo(std::string_view Nome, std::string_view Categoria, std::string_view Lettere);

// Appends an implement with empty Nota and Lettere and the given devices.
void NuovaAttrezzatura(std::vector<RAttrezzaturaUsata>& lista, std::string_view Nome,
                       std::vector<RDispositivoUsato> dispositivi);

// Builds the implement catalogue (72 implements, 171 device entries, in the
// catalogue's order) and the tractor catalogue (empty).
std::vector<RAttrezzaturaUsata> ToolAttrezzatureLoadList();
std::vector<RMacchinaUsata> ToolMacchineLoadList();

// The program's two catalogues, built on first use; safe to read from any
// thread.
const std::vector<RAttrezzaturaUsata>& ListaAttrezzatureUsate();
const std::vector<RMacchinaUsata>& ListaMacchineUsate();

} // namespace velkor
