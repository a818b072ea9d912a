// Settings of the section and rate controller: sprayer and spreader sections,
// dosing, nozzles, plant diseases, and the machine-area password and change
// code (kept as salted hashes, see core/machine_password.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ini_file.h"
#include "core/machine_password.h"

namespace velkor {

struct RMalattie {
    std::string Nome;
    std::int32_t Colore = 0x00FF00;

    bool operator==(const RMalattie&) const = default;
};

class TGestioneSezioniDev {
public:
    static constexpr std::string_view kPrefisso = "GestioneSezioni";
    static constexpr int kNumUgelliDescr = 4;
    static constexpr int kNumSezioni = 100;
    static constexpr int kNumMalattie = 100;

    TGestioneSezioniDev();

    std::string Porta = "COM2";
    std::string Indir = "192.168.1.201";
    std::string TipoUgello;
    // Stored hashes of the machine-area password and change code; empty
    // means "the preset of the settings" (PresetPwdSetMacchina ...).
    std::string PwdSetMacchina;
    std::string CodePwdMacchina;
    std::int32_t BaudRate = 115200;
    std::int32_t MillisecGenAttesa = 200;
    std::int32_t MillisecSezAttesa = 1000;
    std::int32_t ImpAttesa = 1000;
    std::int32_t ImpLitro = 650;
    std::int32_t ImpCalLitri = 10;
    std::int32_t NumeroUgelli = 10;
    std::int32_t TipoNodo = 0;
    std::int32_t TestUgello = 1;
    std::int32_t SezDosageG = 1;
    std::int32_t SezSprayerG = 0;
    std::int32_t SezDosageP = 2;
    std::int32_t SezSprayerP1 = 101;
    std::int32_t SezSprayerP2 = 102;
    double DistanzaUgelli = 0.5;
    double VolumeIdeale = 100.0;
    double LivelloAcqua = 100.0;
    bool GeneraleAuto = true;
    bool SezioniAuto = true;
    bool ProporzionaleAuto = true;
    // Numbered from 1 in the keys: element i - 1 holds number i.
    std::array<std::string, kNumUgelliDescr> DescrUgello;
    std::array<bool, kNumUgelliDescr> TestStato{};
    std::array<std::int32_t, kNumSezioni> SezDosageN{};   // number i: i + 2
    std::array<std::int32_t, kNumSezioni> SezSprayerN{};  // number i: i
    std::array<RMalattie, kNumMalattie> Malattie;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Sets a new password or change code (hashed here); an empty text puts
    // the preset back. False when hashing fails (nothing changes then).
    bool ImpostaPwdSetMacchina(std::string_view nuova);
    bool ImpostaCodePwdMacchina(std::string_view nuovo);

    // Hash the checks compare with: the record's own, else the preset.
    std::string HashPwdSetMacchina() const;
    std::string HashCodePwdMacchina() const;

    // The checks of the settings window, through the program's gates (or the
    // gate given, for tests).
    EsitoVerifica VerificaPwdSetMacchina(std::string_view digitato) const;
    EsitoVerifica VerificaCodePwdMacchina(std::string_view digitato) const;
    EsitoVerifica VerificaPwdSetMacchina(std::string_view digitato, BackoffGate& gate) const;
    EsitoVerifica VerificaCodePwdMacchina(std::string_view digitato, BackoffGate& gate) const;

    bool operator==(const TGestioneSezioniDev&) const = default;
};

} // namespace velkor
