// Local repositioning: plane positions from the receiver moved onto a local
// reference.
//
// Mode 1 (local) translates every position so that the receiver's own
// position at the moment the reference point was saved (the origin E_Orig,
// N_Orig, Q_Orig) lands on the point's known coordinates (E_Calc, N_Calc,
// Q_Calc). Mode 2 (base) expresses positions relative to the RTK base and
// adds the base's known coordinates.
//
// Threads: the reference data (mode, name, origin, known coordinates) are
// read by the three GNSS reader threads at every fix while the window thread
// may change them. They are published whole, as an immutable snapshot: a
// reader takes one snapshot per fix and never sees the origin of one point
// with the coordinates of another. The point list and the file paths belong
// to the window thread (the paths are set once at start).
//
// Files: VELKOR.INI [Riposizionamento] (read afresh and written key by key
// through IniFile::update), and the point files REFPTS.DAT (mode 1) and
// REFPTSBASE.DAT (mode 2) in the data folder given at start: one point a
// line, "name;East;North;height", numbers with three decimals and ".",
// replaced atomically when written.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/published.h"
#include "platform/text_encoding.h"

namespace velkor {

struct TBaseInfo;

inline constexpr int RiposizionamentoSpento = 0;
inline constexpr int RiposizionamentoLocale = 1;
inline constexpr int RiposizionamentoBase = 2;

// A coordinate counts as given when it is farther than this from 0.
inline constexpr double RiposizionamentoTolleranza = 1e-7;

// A known point of the list.
struct RPunto {
    std::string Nome;
    double Est = 0.0;
    double Nord = 0.0;
    double Quota = 0.0;

    bool operator==(const RPunto&) const = default;
};

// The reference data the parser applies: one consistent set.
struct DatiRiposizionamento {
    int Attivo = RiposizionamentoSpento;  // 0 off, 1 local, 2 base
    std::string Nome;                     // reference point or base in use
    double E_Orig = 0.0;                  // receiver's own position when the point was saved (mode 1)
    double N_Orig = 0.0;
    double Q_Orig = 0.0;
    double E_Calc = 0.0;                  // known coordinates of the point or of the base
    double N_Calc = 0.0;
    double Q_Calc = 0.0;
    double H1_Calc = 0.0;                 // two heights shown beside the illustration; no computation uses them
    double H2_Calc = 0.0;

    // The origin of mode 1 counts as saved when all three coordinates are
    // farther than 1e-7 from 0. A cleared origin (0, 0, 0) would otherwise
    // shift every position by the full known coordinates.
    bool origineImpostata() const;

    bool operator==(const DatiRiposizionamento&) const = default;
};

// East, North and height in a plane frame.
struct PuntoPiano {
    double Est = 0.0;
    double Nord = 0.0;
    double Quota = 0.0;

    bool operator==(const PuntoPiano&) const = default;
};

// What the parser makes of the receiver's own plane position `orig`
// (EstGPSOrig, NordGPSOrig, QuotaGPSOrig):
//  - while the RTK base is active (base.Attiva), the position relative to the
//    base (orig - base), plus E_Calc, N_Calc, Q_Calc in mode 2;
//  - in mode 1 with the origin saved, orig - origin + known coordinates,
//    which replaces the above;
//  - otherwise orig unchanged.
PuntoPiano applicaRiposizionamento(const DatiRiposizionamento& dati, const PuntoPiano& orig,
                                   const TBaseInfo& base);

// --- point files

// The name a point is stored under: the text trimmed. Empty when the name
// cannot be stored: blank, or holding ";" or a line break (either would
// split the line of the point file).
std::string nomePuntoValido(std::string_view nome);

// The points of a point file's text (UTF-8): lines split at LF (a CR before
// it is dropped), fields at ";"; the name is trimmed and a blank one skips the
// line; numbers are read with FVal (0 when not a number); a name met again
// replaces the coordinates of the earlier point, which keeps its place.
std::vector<RPunto> leggiPunti(std::string_view testo);

// The text of a point file (UTF-8): "name;E;N;H" with three decimals, each
// line ended by CR LF.
std::string scriviPunti(const std::vector<RPunto>& punti);

// The name of a mode's point file ("" for a mode without one).
std::string_view nomeFilePunti(int modo);

class TRiposizionamento {
public:
    // A repositioning that is off, with no files: Create gives it its files.
    TRiposizionamento() = default;
    // Create at once.
    TRiposizionamento(std::filesystem::path fileImpostazioni, std::filesystem::path cartellaDati);
    TRiposizionamento(const TRiposizionamento&) = delete;
    TRiposizionamento& operator=(const TRiposizionamento&) = delete;

    // Start: remembers VELKOR.INI and the folder of the point files, reads
    // [Riposizionamento] Abilitato and Attivo (a mode other than 0, 1, 2
    // counts as 0) and the stored data of that mode. Call before any reader
    // thread starts.
    void Create(std::filesystem::path fileImpostazioni, std::filesystem::path cartellaDati);

    const std::filesystem::path& fileImpostazioni() const { return fileImpostazioni_; }
    const std::filesystem::path& cartellaDati() const { return cartellaDati_; }
    // The file of a mode's points: a file of that name in any case when one
    // exists, else the name as written ("" for mode 0).
    std::filesystem::path percorsoPunti(int modo) const;

    // --- the settings page
    bool Abilitato() const { return abilitato_.load(); }
    void setAbilitato(bool abilitato) { abilitato_.store(abilitato); }
    // The mode in use now.
    int Attivo() const;
    // Switches to `modo` with its stored data, published together (a mode
    // outside 0..2 is taken as 0).
    void ImpostaModo(int modo);

    // --- reference data, for every thread
    // The set in use; never null. Take it once per fix.
    std::shared_ptr<const DatiRiposizionamento> dati() const;
    // Makes `dati` the set in use, all at once (a mode outside 0..2 is taken
    // as 0).
    void pubblica(DatiRiposizionamento dati);
    // applicaRiposizionamento with the set in use.
    PuntoPiano Applica(const PuntoPiano& orig, const TBaseInfo& base) const;

    // --- VELKOR.INI [Riposizionamento]
    // The stored data of a mode: Nome_n, for mode 1 the origin, and the five
    // value keys of mode n, read as text (default "0.00") and converted with
    // FVal. Mode 0 gives an empty set with Attivo 0. A missing or unreadable
    // file reads as empty.
    DatiRiposizionamento leggiDati(int modo) const;
    // Reads the stored data of the mode in use and publishes them (mode 0:
    // nothing).
    void ImportaDati();
    // Writes the keys of `dati`'s mode (mode 0: nothing to write, true); the
    // mode itself is not written. False when the file cannot be written.
    bool scriviDati(const DatiRiposizionamento& dati) const;
    // scriviDati of the set in use.
    bool EsportaDati() const;

    // --- the point list (window thread only)
    const std::vector<RPunto>& ListaPunti() const { return ListaPunti_; }
    // Empties the list and reads the point file of `modo` (mode 0: nothing,
    // the list is not even emptied). A missing file gives an empty list;
    // false, with the list empty, when the file exists but cannot be read.
    bool ImportaPunti(int modo);
    bool ImportaPunti() { return ImportaPunti(Attivo()); }
    // Replaces the point file of `modo` with the list, atomically, creating
    // the data folder when needed. The file keeps the encoding it was found
    // in (ANSI when new), or becomes UTF-8 with a BOM when ANSI cannot hold a
    // name. False for mode 0, without a data folder, or when it cannot be
    // written (the old file is then left as it was).
    bool EsportaPunti(int modo) const;
    bool EsportaPunti() const { return EsportaPunti(Attivo()); }

    // The point named `nome` (trimmed; exact comparison) gets the
    // coordinates, or a new point is appended. False, with nothing changed,
    // for a name nomePuntoValido refuses.
    bool AggiungiPunto(std::string_view nome, double est, double nord, double quota);
    // As AggiungiPunto for a position beyond the last one; otherwise the
    // point of that name gets the coordinates where it is, or a new point is
    // inserted at position n. False, with nothing changed, for a negative n
    // or a name nomePuntoValido refuses.
    bool InserisciPunto(int n, std::string_view nome, double est, double nord, double quota);
    // Removes the point of exactly that name (trimmed). False when there is
    // none.
    bool EliminaPunto(std::string_view nome);
    // The point of that name (trimmed), or null.
    const RPunto* trovaPunto(std::string_view nome) const;

private:
    std::filesystem::path fileImpostazioni_;
    std::filesystem::path cartellaDati_;
    std::atomic<bool> abilitato_{false};
    Published<DatiRiposizionamento> dati_{std::make_shared<const DatiRiposizionamento>()};
    std::vector<RPunto> ListaPunti_;
    // Encoding each point file was read in, kept when it is written back.
    platform::TextEncoding codificaPunti_[3] = {platform::TextEncoding::Ansi, platform::TextEncoding::Ansi,
                                                platform::TextEncoding::Ansi};
};

// The program's repositioning (Riposizionamento), off until Create.
TRiposizionamento& Riposizionamento();

} // namespace velkor
