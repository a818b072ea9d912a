// labels: hook mend
//
// The copy a change makes of a chunk someone else holds: whichever side
// lets go first (the holder before or after the change, the list emptied
// with the holder alive), the holder keeps reading what it took and the
// list what it changed. Run under ASan it shows no freed chunk is read.

#include "core/chunked_list.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace velkor {
namespace {

using Lista = ChunkedList<std::string, 4, 8>;

std::string leggi(const Lista::Condivisa& v)
{
    std::string s;
    v.PerOgni([&](const std::string& x) { s += x + ","; });
    return s;
}

TEST(ChunkedListPropria, TheHolderAndTheListEachKeepTheirItems)
{
    enum class Cambio { Modifica, Tronca, ModificaEPoiSvuota };
    struct Caso {
        Cambio cambio;
        bool lasciaPrima; // the holder lets go before the change
    } const casi[] = {
        {Cambio::Modifica, false},           {Cambio::Modifica, true},           {Cambio::Tronca, false},
        {Cambio::Tronca, true},              {Cambio::ModificaEPoiSvuota, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(static_cast<int>(c.cambio) * 10 + c.lasciaPrima);
        Lista l;
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(l.push_back("p" + std::to_string(i)));
        std::optional<Lista::Condivisa> vista = l.Condividi();
        const std::string prima = leggi(*vista);
        if (c.lasciaPrima)
            vista.reset();
        switch (c.cambio) {
        case Cambio::Modifica:
        case Cambio::ModificaEPoiSvuota:
            l.Modifica(5) = "changed";
            EXPECT_EQ(l[5], "changed");
            EXPECT_EQ(l[4], "p4");
            break;
        case Cambio::Tronca:
            l.Tronca(5);
            ASSERT_TRUE(l.push_back("q5"));
            EXPECT_EQ(l[5], "q5");
            break;
        }
        if (c.cambio == Cambio::ModificaEPoiSvuota)
            l.Svuota();
        if (vista) {
            EXPECT_EQ(leggi(*vista), prima);
            vista.reset();
        }
        if (l.size() == 10) {
            EXPECT_EQ(l[9], "p9");
        }
    }
}

} // namespace
} // namespace velkor
