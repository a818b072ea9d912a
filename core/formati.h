// Units of area (hectare, square metre, Chinese mu ...). The list comes from
// OBMEAS.INF in the tool folder, or is the three built-in units when that
// file is missing; the chosen unit is [FORMAT] AreaFmt of VELKOR.INI.
//
// OBMEAS.INF, one unit a line; empty lines and lines beginning with ";" or
// "#" are skipped; fields are separated by ",":
//   code, local name (optional), name, description, factor, symbol (optional)
// The factor is the unit's size in hectares: an area in square metres divided
// by 10000 x factor is the area in that unit. A line whose factor is not a
// number above 0 is skipped (the file can come from the server, and a unit of
// size 0 would turn every area into inf or NaN).
//
// The list is read by the job pages and changed by the settings page in
// another thread; every member locks.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

struct RElFormato {
    std::string Nome;     // name shown
    std::string Codice;   // "INT_HA", "ITA_SM": a language code (or "INT") first
    std::string Nota;     // description
    std::string Simbolo;  // symbol shown after areas
    double FattMolt = 0;  // size in hectares
};

// One line of OBMEAS.INF as a unit; nullopt for a line that is skipped.
std::optional<RElFormato> leggiRigaFormato(std::string_view line);

class CFormati {
public:
    // An empty list with no unit chosen.
    CFormati() = default;
    // The list of the tool folder (Sup_LoadList).
    explicit CFormati(const std::filesystem::path& DirDrv);

    CFormati(const CFormati&) = delete;
    CFormati& operator=(const CFormati&) = delete;

    // Fills the list from DirDrv/OBMEAS.INF (name matched without regard to
    // case), or with the built-in units when there is no such file. Returns 0.
    int Sup_LoadList(const std::filesystem::path& DirDrv);

    // Appends a unit with every text trimmed; its index, or -1 (nothing
    // added) for a factor that is not a number above 0.
    int Sup_LstAddEl(std::string_view code, std::string_view name, std::string_view description,
                     std::string_view symbol, double factor);

    // The first unit whose trimmed code equals `code` exactly, or -1.
    int Sup_Code2Index(std::string_view code) const;

    // The names of the units offered for choice into LS, their codes into
    // Sup_TmpStrLst: the units of the language `lingua` (by the first letters
    // of their code), "INT" units when lingua names no language, all units
    // when none qualifies. Returns the chosen unit's position in LS, or 0.
    int Sup_LoadList2ListString(std::vector<std::string>& LS, int lingua);

    // Makes [FORMAT] AreaFmt of the settings file the chosen unit (default
    // "ITA_SM" for language 0, "INT_SM" otherwise). An unknown code chooses
    // the first unit; an empty list becomes the hectare alone, chosen.
    // Returns the chosen index.
    int Sup_ReadSett(const std::filesystem::path& iniFile, int lingua);

    // Writes the chosen unit's code (the first unit's when none is chosen) to
    // [FORMAT] AreaFmt. Returns its index; -1, writing nothing, for an empty
    // list or a file that cannot be written.
    int Sup_WriteSett(const std::filesystem::path& iniFile);

    // Chooses a unit by index (the settings page's choice); false when out of
    // range.
    bool setSup_ActualIndex(int index);

    std::vector<RElFormato> Sup_List() const;
    std::vector<std::string> Sup_TmpStrLst() const;
    int Sup_ActualIndex() const;
    // The chosen unit, or nullopt.
    std::optional<RElFormato> unitaCorrente() const;

private:
    int addLocked(std::string_view code, std::string_view name, std::string_view description,
                  std::string_view symbol, double factor);
    int code2IndexLocked(std::string_view code) const;
    void loadBuiltInLocked();

    mutable std::mutex mutex_;
    std::vector<RElFormato> list_;
    std::vector<std::string> tmpStrLst_;
    int actualIndex_ = -1;
};

} // namespace velkor
