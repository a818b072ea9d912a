/*
 * Loads and saves the autosteer record by running its one key list with a reader or a writer.
 */
#include "core/dev_guida_automatica.h"

#include "core/dev_record.h"

namespace velkor {

void TGuidaAutomaticaDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TGuidaAutomaticaDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

} // namespace velkor
