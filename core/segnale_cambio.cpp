/*
 * Builds the shared drawing signal on first use, which C++ makes thread-safe.
 */
#include "core/segnale_cambio.h"

namespace velkor {

SegnaleCambio& segnaleDisegno()
{
    static SegnaleCambio s;
    return s;
}

} // namespace velkor
