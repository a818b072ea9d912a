// Cutting the append-only list back (a dropped hook attempt): what stays,
// the generation readers watch, and appends after the cut.
// labels: hook

#include "core/chunked_list.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(ChunkedListTronca, KeepsTheFirstItemsAndTellsReaders)
{
    ChunkedList<std::string, 4, 8> l;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(l.push_back("p" + std::to_string(i)));
    const auto g0 = l.Generazione();
    l.Tronca(10); // nothing to cut: readers need not look again
    l.Tronca(50);
    EXPECT_EQ(l.size(), 10u);
    EXPECT_EQ(l.Generazione(), g0);

    l.Tronca(5); // across a chunk boundary
    EXPECT_EQ(l.size(), 5u);
    EXPECT_NE(l.Generazione(), g0);
    EXPECT_EQ(*l.back(), "p4");
    EXPECT_THROW((void)l[5], std::out_of_range);

    const auto g1 = l.Generazione();
    ASSERT_TRUE(l.push_back("q5"));
    EXPECT_EQ(l.Generazione(), g1) << "appends keep the generation";
    EXPECT_EQ(l[5], "q5");
    int n = 0;
    for (const std::string& s : l) {
        (void)s;
        ++n;
    }
    EXPECT_EQ(n, 6);

    l.Tronca(0);
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.back(), nullptr);
    // Filled again to capacity, the storage kept by the cut is reused.
    for (std::size_t i = 0; i < decltype(l)::kCapacita; ++i)
        ASSERT_TRUE(l.push_back("r"));
    EXPECT_FALSE(l.push_back("over"));
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// A saver's shared view of the list: never changed by what the list does
// afterwards, and the list itself behaves as before.
TEST(ChunkedListCondivisa, SharedChunksNeverChangeUnderTheirHolder)
{
    ChunkedList<std::string, 4, 8> l;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(l.push_back("p" + std::to_string(i)));
    const auto vista = l.Condividi();
    ASSERT_EQ(vista.N, 10u);
    ASSERT_EQ(vista.Pezzi.size(), 3u);
    auto contenuto = [](const auto& v) {
        std::string s;
        v.PerOgni([&](const std::string& x) { s += x + ","; });
        return s;
    };
    const std::string prima = contenuto(vista);
    EXPECT_EQ(prima, "p0,p1,p2,p3,p4,p5,p6,p7,p8,p9,");

    ASSERT_TRUE(l.push_back("p10")); // into the shared last chunk, past the view's items
    l.Modifica(1) = "changed";
    l.Tronca(6);
    for (int i = 6; i < 12; ++i)
        ASSERT_TRUE(l.push_back("q" + std::to_string(i)));
    EXPECT_EQ(contenuto(vista), prima);
    EXPECT_EQ(l[1], "changed");
    EXPECT_EQ(l[5], "p5");
    EXPECT_EQ(l[6], "q6");
    EXPECT_EQ(l.size(), 12u);

    const auto seconda = l.Condividi();
    l.Svuota();
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(contenuto(vista), prima);
    EXPECT_EQ(seconda.N, 12u);
    EXPECT_EQ(seconda.Pezzi[0][1], "changed");
    ASSERT_TRUE(l.push_back("again"));
    EXPECT_EQ(l[0], "again");
    EXPECT_EQ(seconda.Pezzi[0][0], "p0");
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// The first chunk starts small and grows as it fills: an item a reader
// found before a growth is still there, whole, after it (the copy it lives
// in stays); a shared view taken before keeps its items; a cut and a
// refill past the growth points keep every item; an emptied list starts
// small again.
TEST(ChunkedListCrescita, TheFirstChunkGrowsWithoutMovingWhatReadersHold)
{
    ChunkedList<std::string, 256, 4> l;
    ASSERT_TRUE(l.push_back(std::string(40, 'a')));
    const std::string& primo = l[0];
    const auto vista = l.Condividi();
    for (int i = 1; i < 600; ++i)
        ASSERT_TRUE(l.push_back("p" + std::to_string(i)));
    // 64, 128, 256 items in the first chunk, then two chunks more.
    EXPECT_EQ(primo, std::string(40, 'a'));
    ASSERT_EQ(vista.N, 1u);
    EXPECT_EQ(vista.Pezzi[0][0], std::string(40, 'a'));
    for (int i = 1; i < 600; ++i)
        ASSERT_EQ(l[static_cast<std::size_t>(i)], "p" + std::to_string(i));

    l.Tronca(70); // inside the grown first chunk
    for (int i = 70; i < 300; ++i)
        ASSERT_TRUE(l.push_back("q" + std::to_string(i)));
    EXPECT_EQ(l[69], "p69");
    EXPECT_EQ(l[70], "q70");
    EXPECT_EQ(l[299], "q299");

    l.Svuota();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(l.push_back("r" + std::to_string(i)));
    EXPECT_EQ(l[99], "r99");
    EXPECT_EQ(l.size(), 100u);
}

// The chunk table comes in segments made as the list reaches them: a list
// across several segments, cut back into the first and filled again to
// capacity, keeps every item where it was put.
TEST(ChunkedListCrescita, TheChunkTableGrowsBySegments)
{
    ChunkedList<int, 2, 600> l; // 600 chunks: segments of 256, 256 and 88
    for (int i = 0; i < 1200; ++i)
        ASSERT_TRUE(l.push_back(i));
    EXPECT_FALSE(l.push_back(-1)) << "full";
    for (int i = 0; i < 1200; i += 7)
        ASSERT_EQ(l[static_cast<std::size_t>(i)], i);
    const auto vista = l.Condividi();
    l.Tronca(100);
    for (int i = 100; i < 1200; ++i)
        ASSERT_TRUE(l.push_back(-i));
    EXPECT_EQ(l[99], 99);
    EXPECT_EQ(l[1199], -1199);
    EXPECT_EQ(vista.N, 1200u);
    EXPECT_EQ(vista.Pezzi[599][1], 1199) << "a shared view keeps what it saw";
    l.Svuota();
    EXPECT_TRUE(l.push_back(5));
    EXPECT_EQ(l[0], 5);
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// The first changed index: what a reader that kept data from a generation
// must read again, however many changes it missed.
TEST(ChunkedListCambiatoDa, TheLowestIndexChangedSinceTheReadersGeneration)
{
    using L = ChunkedList<std::string, 4, 8>;
    L l;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(l.push_back("p" + std::to_string(i)));
    const auto g0 = l.Generazione();
    EXPECT_EQ(l.CambiatoDa(g0).Primo, L::kNessuno);
    EXPECT_EQ(l.CambiatoDa(g0).Generazione, g0);
    ASSERT_TRUE(l.push_back("p20"));
    EXPECT_EQ(l.CambiatoDa(g0).Primo, L::kNessuno) << "appends change nothing";

    // A stretch rewritten while nobody looks: one change, from its lowest
    // item, whatever the order of the writes.
    for (const std::size_t i : {15u, 12u, 17u})
        l.Modifica(i) = "s";
    const auto c1 = l.CambiatoDa(g0);
    EXPECT_NE(c1.Generazione, g0);
    EXPECT_EQ(c1.Primo, 12u);
    EXPECT_EQ(l.Generazione(), c1.Generazione);

    // A reader at g1 sees only what came after; one still at g0 the lowest
    // of everything since.
    const auto g1 = c1.Generazione;
    l.Modifica(18) = "t";
    const auto g2 = l.Generazione();
    l.Tronca(16);
    const auto g3 = l.Generazione();
    EXPECT_EQ(l.CambiatoDa(g2).Primo, 16u);
    EXPECT_EQ(l.CambiatoDa(g1).Primo, 16u);
    EXPECT_EQ(l.CambiatoDa(g0).Primo, 12u);
    EXPECT_EQ(l.CambiatoDa(g3).Primo, L::kNessuno);
    l.Modifica(3) = "u";
    EXPECT_EQ(l.CambiatoDa(g2).Primo, 3u);

    // Unknown generations, another list's, and a list emptied: from 0.
    L altra;
    EXPECT_EQ(l.CambiatoDa(altra.Generazione()).Primo, 0u);
    EXPECT_EQ(l.CambiatoDa(0).Primo, 0u);
    const auto g4 = l.Generazione();
    l.Svuota();
    EXPECT_EQ(l.CambiatoDa(g4).Primo, 0u);
    ASSERT_TRUE(l.push_back("v"));
    const auto g5 = l.Generazione();
    l.Modifica(0) = "w";
    EXPECT_EQ(l.CambiatoDa(g5).Primo, 0u);

    // The history is bounded: a reader far behind starts over, one a few
    // changes behind still learns its lowest index exactly.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(l.push_back("x"));
    const auto lontano = l.Generazione();
    std::vector<std::uint64_t> viste;
    for (int k = 0; k < 40; ++k) {
        l.Modifica(1 + k % 10) = "y";
        viste.push_back(l.Generazione());
    }
    EXPECT_EQ(l.CambiatoDa(viste[38]).Primo, 10u);
    EXPECT_EQ(l.CambiatoDa(viste[35]).Primo, 7u);  // steps 36 to 39: items 7 to 10
    const auto lontana = l.CambiatoDa(lontano).Primo;
    EXPECT_TRUE(lontana == 0u || lontana == 1u) << lontana;  // forgotten (0) or merged into the oldest step
    const auto mezzo = l.CambiatoDa(viste[5]).Primo;
    EXPECT_LE(mezzo, 1u) << "a forgotten generation is answered from 0, never from too high";
}

} // namespace
} // namespace velkor
