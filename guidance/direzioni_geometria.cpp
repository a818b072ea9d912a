#include "guidance/direzioni_geometria.h"

#include "guidance/direzioni.h"

namespace velkor {

namespace {

// The two helpers read only the heading and the second antenna.
GnssSnapshot perDirezioni(const GnssRecords& r)
{
    GnssSnapshot s;
    s.StatoGPS.Direz = r.Strumento.StatoGPS.Direz;
    s.StatoGPS.Rotaz = r.Strumento.StatoGPS.Rotaz;
    s.DoppioGPS = r.DoppioGPS;
    return s;
}

} // namespace

void CollegaDirezioniGuida(ContestoGeometria& c)
{
    c.DirezioneTrattore = [](const GnssRecords& r, bool posizioneAttrezzo) {
        return VKTrovaDirTrattore(perDirezioni(r), posizioneAttrezzo);
    };
    c.DirezioneCorrente = [](const GnssRecords& r, bool posizioneAttrezzo) {
        return VKTrovaDirCorrente(perDirezioni(r), posizioneAttrezzo);
    };
}

} // namespace velkor
