/*
 * Loads and saves the inclinometer record by running its one key list with a reader or a writer.
 */
#include "core/dev_inclinometro.h"

#include "core/dev_record.h"

namespace velkor {

void TInclinometroDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TInclinometroDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

} // namespace velkor
