// What every device settings record of a tool configuration shares: the way
// its keys are read from and written to the configuration's section of
// DRAVINE.INF.
//
// A record lists its keys once, in a template `Campi(io, record)`, and that
// one list drives both directions: DevReader reads every key with the field's
// current value as default (a missing key leaves the field as it is, a value
// that is not of the field's kind too), DevWriter writes every key. So the
// keys are always written in the order they are read, and a file written by
// us reads the same in the old layout.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/ini_file.h"

namespace velkor {

// Reads a ";"-list into an integer array: the (i+1)-th token goes to element
// i; an empty or missing token takes the first token; a token that is not a
// number gives 0. The default of the key is the array's current elements
// joined by ";", so a missing key leaves the array as it is ("7" read into two
// elements gives 7 and 7, "250;" gives 250 and 250).
void CaricaValore(const IniFile& ini, std::string_view sezione, std::string_view riga,
                  std::span<std::int32_t> values);

// Writes the elements joined by ";", without a ";" at the end.
void SalvaValore(IniFile& ini, std::string_view sezione, std::string_view riga,
                 std::span<const std::int32_t> values);

// The key to read for `riga`: `riga` itself, unless the section lists no key
// spelled exactly `riga` and does list one spelled exactly `riga` without its
// first three characters (the older name, before the implement keys got their
// "Ind" prefix: "Fresa_SecAttesa" for "IndFresa_SecAttesa"). Exact,
// case-sensitive comparison with the key names as written in the section.
std::string IndRecupera(const IniFile& ini, std::string_view sez, std::string_view riga);

// Text of an integer array element as the old files write it.
std::string JoinIntegers(std::span<const std::int32_t> values);

// Reads the keys of one record. Key = prefix + "_" + name, unless the record
// gives a full key (the *Key forms).
class DevReader {
public:
    // With `oldNames` every key is looked up through IndRecupera.
    DevReader(const IniFile& ini, std::string_view sezione, std::string_view prefisso, bool oldNames = false)
        : ini_(ini), sez_(sezione), pre_(prefisso), oldNames_(oldNames)
    {
    }

    static constexpr bool kReading = true;

    void Testo(std::string_view nome, std::string& v) const { TestoKey(key(nome), v); }
    void Intero(std::string_view nome, std::int32_t& v) const { InteroKey(key(nome), v); }
    void Reale(std::string_view nome, double& v) const { RealeKey(key(nome), v); }
    void Booleano(std::string_view nome, bool& v) const { BooleanoKey(key(nome), v); }
    void Coppia(std::string_view nome, std::array<std::int32_t, 2>& v) const
    {
        CaricaValore(ini_, sez_, resolve(key(nome)), v);
    }

    void TestoKey(const std::string& k, std::string& v) const { v = ini_.readString(sez_, resolve(k), v); }
    void InteroKey(const std::string& k, std::int32_t& v) const { v = ini_.readInt(sez_, resolve(k), v); }
    void RealeKey(const std::string& k, double& v) const { v = ini_.readFloat(sez_, resolve(k), v); }
    void BooleanoKey(const std::string& k, bool& v) const { v = ini_.readBool(sez_, resolve(k), v); }

    std::string key(std::string_view nome) const;
    const IniFile& ini() const { return ini_; }
    std::string_view sezione() const { return sez_; }

private:
    std::string resolve(const std::string& k) const { return oldNames_ ? IndRecupera(ini_, sez_, k) : k; }

    const IniFile& ini_;
    std::string_view sez_;
    std::string_view pre_;
    bool oldNames_;
};

// Writes the keys of one record, always under the current names.
class DevWriter {
public:
    DevWriter(IniFile& ini, std::string_view sezione, std::string_view prefisso)
        : ini_(ini), sez_(sezione), pre_(prefisso)
    {
    }

    static constexpr bool kReading = false;

    void Testo(std::string_view nome, const std::string& v) const { TestoKey(key(nome), v); }
    void Intero(std::string_view nome, std::int32_t v) const { InteroKey(key(nome), v); }
    void Reale(std::string_view nome, double v) const { RealeKey(key(nome), v); }
    void Booleano(std::string_view nome, bool v) const { BooleanoKey(key(nome), v); }
    void Coppia(std::string_view nome, const std::array<std::int32_t, 2>& v) const
    {
        SalvaValore(ini_, sez_, key(nome), v);
    }

    void TestoKey(const std::string& k, const std::string& v) const { ini_.writeString(sez_, k, v); }
    void InteroKey(const std::string& k, std::int32_t v) const { ini_.writeInt(sez_, k, v); }
    void RealeKey(const std::string& k, double v) const { ini_.writeFloat(sez_, k, v); }
    void BooleanoKey(const std::string& k, bool v) const { ini_.writeBool(sez_, k, v); }

    std::string key(std::string_view nome) const;
    IniFile& ini() const { return ini_; }
    std::string_view sezione() const { return sez_; }

private:
    IniFile& ini_;
    std::string_view sez_;
    std::string_view pre_;
};

// The longest list we accept from a file for a list whose length the file
// gives (yield sensors, trial-plot blocks and plots). Tool files can come from
// a server; a count beyond any real machine is a broken file, not a reason to
// allocate without bound.
inline constexpr std::int32_t kMaxDevListCount = 1000;

} // namespace velkor
