// labels: hook
#include "core/gruppi_dispositivi.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(GruppiDispositivi, FaseDiLavoro)
{
    EXPECT_EQ(FaseDiLavoro(3), 3);
}

} // namespace
} // namespace velkor
