// The nozzle table NOZZLES.INF: nozzle types, each with its sizes
// (descriptions) and, per size, measured points of pressure (bar) and flow
// (l/min). The nozzle controller asks it for the pressure that gives a
// wanted flow.
//
// File, in the tool folder, ANSI code page:
//   [Nozzle_01]
//   Type=<type name>
//   Descr_01=<Nome1>;<Nome2>;<colour>;<1 white text, else black>;<bar>,<l/min>;...
// Every section named "Nozzle" up to its first "_" is a type and every key
// named "Descr" up to its first "_" a description, in file order. Values are
// read the way the Windows profile reader read them: trimmed, one pair of
// surrounding quotes removed, at most 2047 characters. The number of points
// is the number of ";" minus 3 (an empty point field is 0 bar at 0 l/min).
// Pressures are written "%.1f", flows "%.2f", with "." whatever the locale.
//
// The file can come from outside: at most kMaxTipiUgello types and
// kMaxDescrUgello descriptions per type are read; numbers past 99 are
// written with three digits, which the reader takes like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini_file.h"
#include "core/published.h"

namespace velkor {

inline constexpr std::string_view kFileUgelli = "NOZZLES.INF";
inline constexpr std::size_t kMaxTipiUgello = 999;
inline constexpr std::size_t kMaxDescrUgello = 999;
inline constexpr std::size_t kMaxLunghezzaValoreUgello = 2047;  // characters
inline constexpr std::uintmax_t kMaxDimensioneFileUgelli = 8u * 1024u * 1024u;

struct RUgelloValore {
    double Bar = 0.0;
    double LMin = 0.0;

    bool operator==(const RUgelloValore&) const = default;
};

struct RUgelloDescr {
    std::string Nome1;
    std::string Nome2;
    std::int32_t Colore = 0;  // 0x00BBGGRR
    bool FontBianco = false;
    std::vector<RUgelloValore> ListaValori;  // meant by increasing flow; not sorted

    // "Nome1;Nome2": what a tool's settings store to name it.
    std::string Identificativo() const { return Nome1 + ";" + Nome2; }

    bool operator==(const RUgelloDescr&) const = default;
};

struct RUgelloTipo {
    std::string Nome;
    std::vector<RUgelloDescr> ListaDescr;

    bool operator==(const RUgelloTipo&) const = default;
};

using TListaUgelli = std::vector<RUgelloTipo>;

// One description value as stored, and back.
RUgelloDescr DescrUgelloDaValore(std::string_view valore);
std::string ValoreDaDescrUgello(const RUgelloDescr& d);

// The table of a document, and the document of a table (ANSI).
TListaUgelli LeggiUgelli(const IniFile& ini);
IniFile DocumentoUgelli(const TListaUgelli& tipi);

// 0-based position of the first type named exactly so (case matters), -1.
int PosizioneTipoUgello(const TListaUgelli& tipi, std::string_view Tipo);
// 0-based position in the type of the first description whose "Nome1;Nome2"
// is exactly `Descr`; -1, also for an unknown type.
int PosizioneDescrUgello(const TListaUgelli& tipi, std::string_view Tipo, std::string_view Descr);

// The pressure (bar) that gives `LMin` with that nozzle: the square law
// (flow grows with the square root of pressure) scaled from the nearer of the
// two measured points around the wanted flow. A flow below the first point
// gives the first point's pressure and one above the last point the last
// point's, so the advice never leaves the measured range. 0 for an unknown
// type or description, one without points, or a flow that is not a number.
double ValoreBarOttimaleUgello(const TListaUgelli& tipi, std::string_view Tipo, std::string_view Descr,
                               double LMin);

// The program's table: loaded at start, changed by the nozzle editor, read
// by the controller link every dosing step.
class TTabellaUgelli {
public:
    TTabellaUgelli() : tipi_(std::make_shared<const TListaUgelli>()) {}

    std::shared_ptr<const TListaUgelli> Tipi() const { return tipi_.load(); }
    void Pubblica(TListaUgelli tipi) { tipi_.store(std::make_shared<const TListaUgelli>(std::move(tipi))); }

    // Loads DirDrv/NOZZLES.INF (name in any case). A missing file gives an
    // empty table and true; false, with an empty table, when the file exists
    // but cannot be read.
    bool ToolUgelliLoadList(const std::filesystem::path& DirDrv);
    // Rewrites the file from the table, atomically. False, with the reason,
    // when it could not be written (the old file is then untouched).
    bool ToolUgelliSaveList(const std::filesystem::path& DirDrv, std::string* error = nullptr) const;

    int PosizioneTipoUgello(std::string_view Tipo) const;
    int PosizioneDescrUgello(std::string_view Tipo, std::string_view Descr) const;
    double ValoreBarOttimaleUgello(std::string_view Tipo, std::string_view Descr, double LMin) const;

private:
    Published<TListaUgelli> tipi_;
};

TTabellaUgelli& ListaUgelli();

} // namespace velkor
