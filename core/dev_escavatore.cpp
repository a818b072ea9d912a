/*
 * Loads and saves the record by handing Campi a reader or a writer with one shared prefix.
 */
#include "core/dev_escavatore.h"

#include "core/dev_record.h"

namespace velkor {

void TEscavatoreSet::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TEscavatoreSet::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

} // namespace velkor
