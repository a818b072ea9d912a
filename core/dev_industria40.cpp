/*
 * Moves the Industry 4.0 records between memory and the configuration. Every method pairs a reader
 * or a writer with a prefix and runs the record's Campi. The board record serves two boards, so
 * its prefix depends on the Tag argument, while the other records have a fixed one.
 */
#include "core/dev_industria40.h"

#include "core/dev_record.h"

namespace velkor {

// The tag is used here but not stored, so the caller must pass the same one again to Importa and
// Esporta.
TIndustria40Dev::TIndustria40Dev(int Tag)
{
    if (Tag == 1) {
        Indirizzo1 = "192.168.1.202";
        Cmd1 = "02";
        MaxBarPress = 250.0;
    }
}

void TIndustria40Dev::Importa(const IniFile& FInf, std::string_view Sez, int Tag)
{
    // This has to come before the read, or it would overwrite the loaded values. Other tags get no
    // reset and start from what the record already holds.
    if (Tag == 1) {
        Indirizzo1 = "192.168.1.202";
        Cmd1 = "02";
        MaxBarPress = 250.0;
    }
    Campi(DevReader(FInf, Sez, Prefisso(Tag)), *this);
}

void TIndustria40Dev::Esporta(IniFile& FInf, std::string_view Sez, int Tag) const
{
    Campi(DevWriter(FInf, Sez, Prefisso(Tag)), *this);
}

void TIndustria40AutoDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TIndustria40AutoDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TIndFresaDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    // Old names are accepted on reading alone; Esporta leaves the flag out.
    Campi(DevReader(FInf, Sez, kPrefisso, /*oldNames=*/true), *this);
}

void TIndFresaDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TIndPiantatriceDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso, /*oldNames=*/true), *this);
}

void TIndPiantatriceDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TIndRaccogliFruttaDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso, /*oldNames=*/true), *this);
}

void TIndRaccogliFruttaDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TIndRotopressaDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso, /*oldNames=*/true), *this);
}

void TIndRotopressaDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

void TIndVendemmiatriceDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso, /*oldNames=*/true), *this);
}

void TIndVendemmiatriceDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

} // namespace velkor
