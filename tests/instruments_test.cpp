// The lever value of the throttle quadrants, at the edges of a slot and past them, and with a
// quadrant whose measuring rectangle has no height.
#include <gtest/gtest.h>

#include "frame/declare.h"
#include "instruments/throttle_quadrant.h"

namespace {

using namespace gauge::declare;

gauge::GAUGEHDR quadrant_measured_by(std::int32_t height) {
  static gauge::MOUSERECT mouse[3];
  mouse[0] = gauge_area();
  mouse[1] = area({21, 5, 51, height});
  mouse[2] = end_list();
  return gauge_header("Throttle_Quadrant", 150, nullptr, mouse);
}

TEST(LeverValue, RunsFrom16384AtTheTopTo0AtTheBottomOfTheMeasuringSlot) {
  const struct {
    std::int32_t y;
    std::uint32_t value;
  } cases[] = {
      {-40, 16384}, {0, 16384}, {1, 16328}, {146, 8219}, {288, 279},
      {292, 55},    {293, 0},   {294, 0},   {1000, 0},
  };
  const gauge::GAUGEHDR quadrant = quadrant_measured_by(293);
  for (const auto& c : cases) {
    EXPECT_EQ(instruments::lever_value(&quadrant, c.y), c.value) << "y = " << c.y;
  }
}

TEST(LeverValue, AQuadrantWithoutHeightSendsAnEndNeverAnUndefinedValue) {
  const gauge::GAUGEHDR flat = quadrant_measured_by(0);
  EXPECT_EQ(instruments::lever_value(&flat, 0), 0u);  // 0 / 0: no number, the bottom
  EXPECT_EQ(instruments::lever_value(&flat, 10), 0u);
  EXPECT_EQ(instruments::lever_value(&flat, -10), 16384u);
}

}  // namespace
