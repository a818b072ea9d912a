/*
 * Keeps a list of area units and the index of the chosen one, both guarded by one mutex. A load
 * replaces the list and drops the choice, so Sup_ReadSett has to follow to choose a unit from the
 * settings; Sup_WriteSett stores the choice as a code, which stays valid when the order of the
 * list changes. Files are read and written outside the lock. Helpers ending in Locked expect the
 * caller to hold the mutex, which is not recursive, and so must not call the public members that
 * lock it.
 */
#include "core/formati.h"

#include <cmath>

#include "core/ini_file.h"
#include "core/lingue.h"
#include "core/stringhe.h"
#include "core/text_list.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

// The comparison already rejects NaN; isfinite is needed for infinity.
bool usableFactor(double f) { return std::isfinite(f) && f > 0; }

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<RElFormato> leggiRigaFormato(std::string_view line)
{
    const std::string trimmed = TRIMALL(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
        return std::nullopt;
    const std::vector<std::string_view> fields = SplitFields(line, ",");
    // Short lines are allowed: a missing field reads as empty.
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };

    const double factor = FVal(field(4));
    if (!usableFactor(factor))
        return std::nullopt;
    const std::string localName = TRIMALL(field(1));
    // "INT_HA,Ettaro,Hectare,100x100 m,1,ha" gets the name "Hectare (Ettaro)"; with an empty
    // second field it is just "Hectare".
    std::string name(field(2));
    if (!localName.empty())
        name += " (" + localName + ")";
    // Without a symbol, "Hectare" gives "Hec", while " Hectare" gives " He", trimmed to "He"
    // below.
    std::string symbol = TRIMALL(field(5));
    if (symbol.empty())
        symbol = Copy(field(2), 1, 3);  // as it stands in the line: a blank after the comma counts
    return RElFormato{TRIMALL(name), TRIMALL(field(0)), TRIMALL(field(3)), TRIMALL(symbol), factor};
}

CFormati::CFormati(const std::filesystem::path& DirDrv) { Sup_LoadList(DirDrv); }

void CFormati::loadBuiltInLocked()
{
    // Factors are in hectares: a square metre is 1 / 10000 and a mu about 1 / 15.
    addLocked("INT_HA", "Hectare", "100x100 m", "ha", 1);
    addLocked("INT_SM", "Square meter", "SI International", "sm", 0.0001);
    addLocked("INT_MU", "Chinese Mu", "Chinese Mu", "mu", 0.0666667);
}

int CFormati::Sup_LoadList(const std::filesystem::path& DirDrv)
{
    const auto file = platform::findFileIgnoringCase(DirDrv, "OBMEAS.INF");
    const auto lines = file ? readTextList(*file) : std::nullopt;
    std::lock_guard guard(mutex_);
    // Old indexes mean nothing in the new list, so list and choice are reset under the same lock.
    // The codes from the last Sup_LoadList2ListString stay until it is called again.
    list_.clear();
    actualIndex_ = -1;
    if (!lines) {
        loadBuiltInLocked();
        return 0;
    }
    // A readable file without a usable line leaves the list empty; the built-in units replace a
    // missing or unreadable file only.
    for (const std::string& line : *lines)
        if (const auto unit = leggiRigaFormato(line))
            list_.push_back(*unit);
    return 0;
}

int CFormati::addLocked(std::string_view code, std::string_view name, std::string_view description,
                        std::string_view symbol, double factor)
{
    if (!usableFactor(factor))
        return -1;
    list_.push_back(RElFormato{TRIMALL(name), TRIMALL(code), TRIMALL(description), TRIMALL(symbol), factor});
    // Units are added at the end, so earlier indexes stay valid until the next load. Duplicate
    // codes are accepted, and a search by code finds the first.
    return static_cast<int>(list_.size()) - 1;
}

int CFormati::Sup_LstAddEl(std::string_view code, std::string_view name, std::string_view description,
                           std::string_view symbol, double factor)
{
    std::lock_guard guard(mutex_);
    return addLocked(code, name, description, symbol, factor);
}

int CFormati::code2IndexLocked(std::string_view code) const
{
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].Codice == code)
            return static_cast<int>(i);
    return -1;
}

int CFormati::Sup_Code2Index(std::string_view code) const
{
    std::lock_guard guard(mutex_);
    return code2IndexLocked(code);
}

int CFormati::Sup_LoadList2ListString(std::vector<std::string>& LS, int lingua)
{
    std::string_view prefix = codiceLingua(lingua);
    if (prefix.empty())
        prefix = "INT";
    std::lock_guard guard(mutex_);
    // Holds positions in list_, which differ from positions in LS. With INT_HA, ITA_SM, INT_SM and
    // prefix "INT" it is {0, 2}, so a chosen index of 2 returns 1.
    std::vector<std::size_t> offered;
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (startsWith(list_[i].Codice, prefix))
            offered.push_back(i);
    if (offered.empty())
        for (std::size_t i = 0; i < list_.size(); ++i)
            offered.push_back(i);

    LS.clear();
    tmpStrLst_.clear();
    int chosen = 0;
    for (std::size_t k = 0; k < offered.size(); ++k) {
        const RElFormato& unit = list_[offered[k]];
        LS.push_back(unit.Nome);
        // Filled in step with LS, so a position picked there leads to its code in tmpStrLst_.
        tmpStrLst_.push_back(unit.Codice);
        // A chosen unit that is not offered leaves the result at 0, though actualIndex_ keeps its
        // value.
        if (static_cast<int>(offered[k]) == actualIndex_)
            chosen = static_cast<int>(k);
    }
    return chosen;
}

int CFormati::Sup_ReadSett(const std::filesystem::path& iniFile, int lingua)
{
    IniFile ini;
    ini.load(iniFile);  // an unreadable file reads as an empty one
    const std::string code = ini.readString("FORMAT", "AreaFmt", lingua == 0 ? "ITA_SM" : "INT_SM");
    std::lock_guard guard(mutex_);
    // Guarantees that index 0 exists before it is used as the fallback for an unknown code.
    if (list_.empty()) {
        addLocked("INT_HA", "Hectare", "100x100 m", "ha", 1);
        actualIndex_ = 0;
        return actualIndex_;
    }
    const int index = code2IndexLocked(code);
    actualIndex_ = index < 0 ? 0 : index;
    return actualIndex_;
}

int CFormati::Sup_WriteSett(const std::filesystem::path& iniFile)
{
    int index = 0;
    std::string code;
    {
        std::lock_guard guard(mutex_);
        if (list_.empty())
            return -1;
        // With no valid choice the first unit's code is written, but actualIndex_ itself is not
        // changed.
        if (actualIndex_ >= 0 && static_cast<std::size_t>(actualIndex_) < list_.size())
            index = actualIndex_;
        code = list_[static_cast<std::size_t>(index)].Codice;
    }
    // Uses the copied code, so other threads can use the list during the file access.
    const bool ok = IniFile::update(iniFile, [&](IniFile& ini) { ini.writeString("FORMAT", "AreaFmt", code); });
    return ok ? index : -1;
}

bool CFormati::setSup_ActualIndex(int index)
{
    std::lock_guard guard(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= list_.size())
        return false;
    // Changes the choice in memory; Sup_WriteSett is needed to keep it.
    actualIndex_ = index;
    return true;
}

std::vector<RElFormato> CFormati::Sup_List() const
{
    std::lock_guard guard(mutex_);
    // A copy, so the caller can walk through it while another thread reloads the list.
    return list_;
}

std::vector<std::string> CFormati::Sup_TmpStrLst() const
{
    std::lock_guard guard(mutex_);
    return tmpStrLst_;
}

int CFormati::Sup_ActualIndex() const
{
    std::lock_guard guard(mutex_);
    return actualIndex_;
}

std::optional<RElFormato> CFormati::unitaCorrente() const
{
    std::lock_guard guard(mutex_);
    // Covers the time between a load and the next choice, when the index is -1.
    if (actualIndex_ < 0 || static_cast<std::size_t>(actualIndex_) >= list_.size())
        return std::nullopt;
    return list_[static_cast<std::size_t>(actualIndex_)];
}

} // namespace velkor
