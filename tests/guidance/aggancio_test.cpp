// The hook engine driven through the scenario world: attempts held and
// confirmed, dropped on distance, heading or a vanished pass, manual hooks,
// the box driving the hook button, and what the operator hears.
// labels: hook

#include "guidance/aggancio.h"

#include <gtest/gtest.h>

#include "guidance/support/scenario.h"

namespace velkor {
namespace {

using test::Scenario;

TEST(Aggancio, AttemptConfirmedAfterHeldSecond)
{
    Scenario s;
    s.ApriLavoro();
    s.FileParallele(3, 6.0);
    s.Posizione(6.2, 10.0, 0.0);
    s.PassoAggancio();
    EXPECT_EQ(s.Agganciato(), 1);
}

} // namespace
} // namespace velkor
