// Map object store: additions, deletions in order, area numbering.
// labels: model

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elementi_mappa.h"

namespace velkor {
namespace {

// Gives each object as kind and text, in store order, so one comparison checks both what is left
// and its order. The strings are built inside Leggi and returned by value, so nothing refers to
// the store's lists afterwards.
std::vector<std::string> labels(const CElemVK& s)
{
    return s.Leggi([](const CElemVK::Liste& l) {
        std::vector<std::string> out;
        for (const ROgg& o : l.LOgg)
            out.push_back(o.Tipo + ":" + o.Testo);
        return out;
    });
}

// A store with markers of three kinds, interleaved.
class StoreFixture : public ::testing::Test {
protected:
    // Each test gets its own store with these six objects. No two neighbours share a kind, so a
    // deletion by kind has to close gaps in several places.
    void SetUp() override
    {
        s.AddObj("OFFSET", 0, 0, 0, 0, 1, 1, 0, 1, 1, "o1");
        s.AddObj("OFFPNT", 1, 1, 0, 0, 1, 1, 0, 1, 1, "p1");
        s.AddObj("_PT_TEXT", 2, 2, 0, 0, 1, 30, 0, 1, 1, "A");
        s.AddObj("OFFSET", 3, 3, 0, 0, 1, 1, 0, 1, 1, "o2");
        s.AddObj("_PT_TEXT", 4, 4, 0, 0, 1, 30, 0, 1, 1, "B");
        s.AddObj("OFFPNT", 5, 5, 0, 0, 1, 1, 0, 1, 1, "p2");
    }
    CElemVK s;
};

TEST_F(StoreFixture, DeletionsByKindKeepTheOrder)
{
    s.DelAllObjsByType("ABSENT");
    EXPECT_EQ(labels(s).size(), 6u);
    s.DelAllObjsByType("offset"); // kinds are compared exactly
    EXPECT_EQ(labels(s).size(), 6u);
    s.DelAllObjsByType("OFFSET");
    EXPECT_EQ(labels(s), (std::vector<std::string>{"OFFPNT:p1", "_PT_TEXT:A", "_PT_TEXT:B", "OFFPNT:p2"}));
    // Both kind and text must match: the other _PT_TEXT object, B, stays.
    s.DelAllObjsByTypeByText("_PT_TEXT", "A");
    EXPECT_EQ(labels(s), (std::vector<std::string>{"OFFPNT:p1", "_PT_TEXT:B", "OFFPNT:p2"}));
    s.DelAllObjs();
    EXPECT_TRUE(labels(s).empty());
}

TEST_F(StoreFixture, DeleteByCoordinateTakesOnlyTheLaterOfTwo)
{
    // The fixture fills positions 0 to 5, so these three take 6, 7 and 8. Both pauses match the
    // point asked for, being 0 and 0.0005 away, and the one added later goes. The OFFSET at the
    // same point stays because its kind differs.
    s.AddObj("_PAUSE", 10, 10, 0, 0, 1, 1, 0, 1, 1, "first");
    s.AddObj("OFFSET", 10, 10, 0, 0, 1, 1, 0, 1, 1, "other kind");
    s.AddObj("_PAUSE", 10.0005, 10, 0, 0, 1, 1, 0, 1, 1, "second");
    s.DelObjByCoord("_PAUSE", 10, 10);
    std::vector<std::string> l = labels(s);
    EXPECT_EQ(l[6], "_PAUSE:first");
    EXPECT_EQ(l[7], "OFFSET:other kind");
    EXPECT_EQ(l.size(), 8u);
    // The remaining pause is 0.002 from this point, so the tolerance lies between 0.0005 and
    // 0.002.
    s.DelObjByCoord("_PAUSE", 10.002, 10); // 2 mm away: nothing
    EXPECT_EQ(labels(s).size(), 8u);
}

TEST(ElementiMappa, ObjectShapes)
{
    CElemVK s;
    // A point has one colour, stored as both ColIn and ColOut, and no direction or second end,
    // which stay 0.
    s.AddObjPoint("DXF_POINT", 1, 2, 3, 4.5, 7, 0x123456, 128);
    s.AddObjLine("PANDREL", 1, 2, 3, 4, 5, 6, 3, 0, tipo_ogg::ColPandrel, 200);
    s.AddObj("_START", 1, 2, 3, 45, 6, 0, 0, tipo_ogg::ColStartIn, tipo_ogg::ColStartOut, "");
    // The references below point into this copy, so it has to live as long as they do.
    const CElemVK::Liste l = s.Copia();
    ASSERT_EQ(l.LOgg.size(), 3u);
    const ROgg& p = l.LOgg[0];
    EXPECT_DOUBLE_EQ(p.DimX, 4.5);
    EXPECT_EQ(p.ColIn, 0x123456);
    EXPECT_EQ(p.ColOut, 0x123456);
    EXPECT_EQ(p.Trasp, 128);
    EXPECT_EQ(p.Dir1, 0.0);
    EXPECT_EQ(p.X2, 0.0);
    EXPECT_EQ(p.Testo, "");
    const ROgg& ln = l.LOgg[1];
    EXPECT_DOUBLE_EQ(ln.X2, 4);
    EXPECT_DOUBLE_EQ(ln.Z2, 6);
    EXPECT_DOUBLE_EQ(ln.DimY, 0);
    EXPECT_EQ(ln.Trasp, 200);
    const ROgg& o = l.LOgg[2];
    // AddObj takes no transparency and stores 255; points and lines keep the one passed to them.
    EXPECT_EQ(o.Trasp, 255);
    EXPECT_DOUBLE_EQ(o.Dir1, 45);
    EXPECT_EQ(o.X2, 0.0);
}

TEST(ElementiMappa, AreaNumbering)
{
    CElemVK s;
    RArea a;
    a.IsActive = true;
    // The 99 is there to show that AddArea does not keep the caller's transparency: the stored
    // area has 0.
    a.Trasp = 99;
    s.AddArea(a);
    s.AddArea(a);
    RArea inactive;
    s.AddArea(inactive); // nothing, and no number used
    s.AddArea(a);
    CElemVK::Liste l = s.Copia();
    ASSERT_EQ(l.LAree.size(), 3u);
    // The inactive area between the second and third active ones leaves no gap in the numbers.
    EXPECT_EQ(l.LAree[2].NArea, 3);
    EXPECT_EQ(l.LAree[0].Trasp, 0);
    EXPECT_EQ(l.NomeMaxArea, 3);

    s.AddPolygonPoint(1, 0, 0, 0, "v");
    s.AddObj("X", 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
    // The first flag empties the areas alone and restarts their numbers; the polygon and object
    // added just before must survive.
    s.Empty(true, false, false, false);
    s.AddArea(a);
    l = s.Copia();
    ASSERT_EQ(l.LAree.size(), 1u);
    EXPECT_EQ(l.LAree[0].NArea, 1); // numbering restarts
    EXPECT_EQ(l.LPolygon.size(), 1u);
    EXPECT_EQ(l.LOgg.size(), 1u);
    s.Empty(false, true, true, true);
    // Each Copia is a snapshot, so it is taken again after every change to the store.
    l = s.Copia();
    EXPECT_TRUE(l.LPolygon.empty());
    EXPECT_TRUE(l.LOgg.empty());
    EXPECT_EQ(l.LAree.size(), 1u);
}

} // namespace
} // namespace velkor
