// Any bytes as one of the list files of the tool folder; the first byte
// chooses which:
//   0 the pick lists (ToolFileInfLoadList), the bytes as every list file,
//     the fields list line by line (campoDaRiga) too,
//   1 NOZZLES.INF (LeggiUgelli): a table written and read again is the same,
//   2 OBMEAS.INF, line by line (leggiRigaFormato) and as the folder's file.
// Nothing may crash or reach undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/formati.h"
#include "core/ini_file.h"
#include "core/liste_file.h"
#include "support/cartella_prova.h"
#include "tools/pick_lists.h"
#include "tools/ugelli.h"

namespace {

template <class F>
void perOgniRiga(std::string_view testo, F&& f)
{
    while (!testo.empty()) {
        const std::size_t a = testo.find_first_of("\r\n");
        f(testo.substr(0, a));
        if (a == std::string_view::npos)
            break;
        testo.remove_prefix(a + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t scelta = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    switch (scelta % 3) {
    case 0: {
        perOgniRiga(bytes, [](std::string_view r) { (void)velkor::campoDaRiga(r); });
        bool prima = true;
        for (const std::string_view nome :
             {velkor::kFileListaCampi, velkor::kFileListaColture, velkor::kFileListaLavori,
              velkor::kFileListaMateriali, velkor::kFileListaAziende, velkor::kFileListaMacchine,
              velkor::kFileListaAttrezzature}) {
            (void)velkor::fuzz::fileProva(nome, bytes, prima);
            prima = false;
        }
        velkor::TListePick liste;
        liste.ToolFileInfLoadList(velkor::fuzz::cartellaProva());
        break;
    }
    case 1: {
        velkor::IniFile ini;
        ini.loadBytes(bytes);
        const velkor::TListaUgelli tipi = velkor::LeggiUgelli(ini);
        velkor::IniFile scritto;
        scritto.loadBytes(velkor::DocumentoUgelli(tipi).toBytes());
        const velkor::TListaUgelli ancora = velkor::LeggiUgelli(scritto);
        velkor::IniFile riscritto;
        riscritto.loadBytes(velkor::DocumentoUgelli(ancora).toBytes());
        if (velkor::LeggiUgelli(riscritto) != ancora)
            std::abort();
        break;
    }
    default: {
        perOgniRiga(bytes, [](std::string_view r) { (void)velkor::leggiRigaFormato(r); });
        (void)velkor::fuzz::fileProva("OBMEAS.INF", bytes);
        const velkor::CFormati formati(velkor::fuzz::cartellaProva());
        break;
    }
    }
    return 0;
}
