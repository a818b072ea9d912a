/*
 * Moves the settings of seven serial devices between their objects and one INI section. In each
 * pair, Importa and Esporta build a short-lived DevReader or DevWriter from the file, the section
 * and the class prefix, and hand it to the same Campi. One field list therefore serves both
 * directions, and reading and writing cannot drift apart in keys or order. The seed-flow monitor
 * alone adjusts a value after reading.
 */
#include "core/dev_seriali.h"

#include <algorithm>

#include "core/dev_record.h"

namespace velkor {

void TDspCaterpillarDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TDspCaterpillarDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    // Esporta is const, so Self is deduced as the const class and the writer receives read-only
    // fields.
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TDspControlloPiomboDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TDspControlloPiomboDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TDspControlloSemiDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    // The limit below must follow this call, because Campi is what fills NumAlarms; applied
    // earlier, the value read would overwrite it.
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
    // The monitor keeps one record per sensor: a count from a broken file
    // must not size that list.
    NumAlarms = std::min(NumAlarms, kMaxDevListCount);
}

void TDspControlloSemiDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    // NumAlarms goes out as it stands: the upper limit is applied on import, not here.
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TDspDistanziometroDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TDspDistanziometroDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TDspMappeDiResaSensoreUmiditaDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TDspMappeDiResaSensoreUmiditaDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TDspScannerMietitrebbiaDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TDspScannerMietitrebbiaDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TDspVendemmiatriceDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TDspVendemmiatriceDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

} // namespace velkor
