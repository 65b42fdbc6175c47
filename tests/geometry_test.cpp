// The great-circle geometry: its worked cases, the places where spherical trigonometry is easy
// to get wrong (past a pole, beyond a quarter circle, behind the start, inside a circle), and
// every operation checked against an independent formulation with 3-D unit vectors on many
// random cases.
#include "frame/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>

namespace {

using namespace gauge::geometry;

// --- The independent formulation: positions as unit vectors from the earth's centre. ---

struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(Vec a) { return std::sqrt(dot(a, a)); }
Vec unit(Vec a) { return (1 / norm(a)) * a; }

constexpr double kRad = std::numbers::pi / 180;
constexpr double kNmPerRad = 10800 / std::numbers::pi;

Vec at(double lat, double lon) {
  return {std::cos(lat * kRad) * std::cos(lon * kRad), std::cos(lat * kRad) * std::sin(lon * kRad),
          std::sin(lat * kRad)};
}
// The great-circle distance in NM.
double arc(Vec a, Vec b) { return std::atan2(norm(cross(a, b)), dot(a, b)) * kNmPerRad; }
// Local east and north at a point away from the poles.
Vec east_at(Vec p) { return unit(Vec{-p.y, p.x, 0}); }
Vec north_at(Vec p) { return cross(p, east_at(p)); }
// The direction of a course at a point, and the normal of the great circle it runs on.
Vec heading(Vec p, double course) {
  return std::cos(course * kRad) * north_at(p) + std::sin(course * kRad) * east_at(p);
}
Vec pole_of(Vec p, double course) { return cross(p, heading(p, course)); }
// How far a point lies off the great circle of a normal, in NM.
double off_circle(Vec p, Vec normal) { return std::fabs(std::asin(dot(p, normal))) * kNmPerRad; }
Vec travelled(Vec p, double course, double nm) {
  return std::cos(nm / kNmPerRad) * p + std::sin(nm / kNmPerRad) * heading(p, course);
}
double course_towards(Vec from, Vec to) {
  const double c = std::atan2(dot(to, east_at(from)), dot(to, north_at(from))) / kRad;
  return c < 0 ? c + 360 : c;
}
// The difference of two angles in degrees, folded into [0, 180].
double angle_apart(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

struct Point {
  double lat, lon;
};
Vec at(Point p) { return at(p.lat, p.lon); }

Point destination(Point p, double course, double distance) {
  Point out{};
  gc_destination(p.lat, p.lon, course, distance, &out.lat, &out.lon);
  return out;
}

// Deterministic random cases: one fixed seed, uniform doubles built from the raw bits so every
// standard library draws the same ones.
struct Draw {
  std::mt19937_64 bits{20040704};
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(bits() >> 11) * 0x1.0p-53;
  }
  Point point() { return {std::asin(uniform(-1, 1)) / kRad, uniform(-180, 180)}; }
  // Spread over orders of magnitude, from `least` (a hundredth of a NM unless said).
  double distance(double most, double least = 0.01) {
    return std::fmin(most, std::pow(10.0, uniform(std::log10(least), 4)));
  }
};

// The worst error of one kind over a run, printed with the run.
struct Worst {
  const char* what;
  double value = 0;
  void see(double error) { value = std::fmax(value, error); }
  ~Worst() { std::printf("worst %-52s %.3g\n", what, value); }
};

// --- The worked cases. ---

TEST(Geometry, ConstantsAreTheirDefinitions) {
  EXPECT_DOUBLE_EQ(DEG, 180 / std::numbers::pi);
  EXPECT_DOUBLE_EQ(NMR, 10800 / std::numbers::pi);
  EXPECT_DOUBLE_EQ(NMR / DEG, 60);
  EXPECT_EQ(ANTIPODE, 180 * 60);
}

TEST(Geometry, WorkedCases) {
  double course = 0;
  const auto distance = [&](Point to, Point from) {
    return gc_distance_course(to.lat, to.lon, from.lat, from.lon, &course);
  };
  const auto crossing = [](Point p1, double c1, Point p2, double c2) {
    Point out{};
    EXPECT_EQ(gc_course_intersection(p1.lat, p1.lon, c1, p2.lat, p2.lon, c2, &out.lat, &out.lon),
              1);
    return out;
  };
  const auto foot = [](Point p, double c, Point x) {
    Point out{};
    gc_foot_on_course(p.lat, p.lon, c, x.lat, x.lon, &out.lat, &out.lon);
    return out;
  };
  const Point meet = crossing({0, 0}, 45, {0, 10}, 315);
  const Point along = crossing({0, 0}, 90, {0, 10}, 270);
  const Point over_pole = destination({80, 0}, 0, 1200);
  const Point east = destination({0, 0}, 90, 600);
  const Point east_negative = destination({0, 0}, -90, 600);
  const Point near_foot = foot({0, 0}, 0, {1, 1});
  const double west_distance = distance({0, 0}, {0, 10});
  const double west_course = course;
  const double north_distance = distance({10, 0}, {0, 0});
  const double north_course = course;
  const double same_distance = distance({3, 4}, {3, 4});
  const double same_course = course;
  double lat = 0;

  const struct {
    const char* what;
    double got, expected, tolerance;
  } cases[] = {
      {"to_decimal_places(2.5, 0)", to_decimal_places(2.5, 0), 3, 0},
      {"to_decimal_places(-2.5, 0)", to_decimal_places(-2.5, 0), -3, 0},
      {"to_decimal_places(1234.5678, -2)", to_decimal_places(1234.5678, -2), 1200, 1e-9},
      {"to_decimal_places(0.125, 2)", to_decimal_places(0.125, 2), 0.13, 1e-12},
      {"to_decimal_places(1.5, 30)", to_decimal_places(1.5, 30), 1.5, 0},
      {"to_decimal_places(1.5, 400)", to_decimal_places(1.5, 400), 1.5, 0},
      {"to_decimal_places(-1e-300, 2000000000)", to_decimal_places(-1e-300, 2000000000), -1e-300,
       0},
      {"to_decimal_places(0.001, 2)", to_decimal_places(0.001, 2), 0, 0},
      {"to_decimal_places(0.004, 5)", to_decimal_places(0.004, 5), 0.004, 1e-18},
      {"to_decimal_places(1e300, -2000000000)", to_decimal_places(1e300, -2000000000), 0, 0},
      {"to_decimal_places(0, 2000000000)", to_decimal_places(0, 2000000000), 0, 0},
      {"turn_radius(120, 30)", turn_radius(120, 30), 0.3633, 5e-5},
      {"bank_for_radius of that radius", bank_for_radius(120, turn_radius(120, 30)), 30, 1e-9},
      {"a bank below 1 counts as 1", turn_radius(120, -0.25), turn_radius(120, 1), 0},
      {"bank_for_radius(120, 10800)", bank_for_radius(120, 10800), 0, 0},
      {"bank_for_radius(120, 0)", bank_for_radius(120, 0), 0, 0},
      {"stepped_schedule(100, 100)", double(stepped_schedule(100, 100)), 205, 0},
      {"stepped_schedule(250, 100)", double(stepped_schedule(250, 100)), 223, 0},
      {"stepped_schedule(250, 300)", double(stepped_schedule(250, 300)), 240, 0},
      {"stepped_schedule(250, 30000)", double(stepped_schedule(250, 30000)), 240, 0},
      {"stepped_schedule(300, 450)", double(stepped_schedule(300, 450)), 270, 0},
      {"stepped_schedule(200, 175)", double(stepped_schedule(200, 175)), 210, 0},
      {"stepped_schedule(INT_MIN, -1)", double(stepped_schedule(INT32_MIN, -1)), 205, 0},
      {"mean_bearing(350, 10)", mean_bearing(350, 10), 360, 0},
      {"mean_bearing(10, 30)", mean_bearing(10, 30), 20, 0},
      {"angle_difference(180, 0)", angle_difference(180, 0), 180, 0},
      {"angle_difference(0, 180)", angle_difference(0, 180), -180, 0},
      {"angle_difference_open(0, 180)", angle_difference_open(0, 180), 180, 0},
      {"(0, 10) to (0, 0): distance", west_distance, 600, 1e-9},
      {"(0, 10) to (0, 0): course", west_course, 270, 1e-9},
      {"(0, 0) to (10, 0): distance", north_distance, 600, 1e-9},
      {"(0, 0) to (10, 0): course", north_course, 0, 1e-9},
      {"equal points: distance", same_distance, 0, 0},
      {"equal points: course", same_course, 180, 0},
      {"(0, 0) 90 600: latitude", east.lat, 0, 1e-12},
      {"(0, 0) 90 600: longitude", east.lon, 10, 1e-12},
      {"course -90 as 90: latitude", east_negative.lat, east.lat, 0},
      {"course -90 as 90: longitude", east_negative.lon, east.lon, 0},
      // Past the pole the meridian comes down on the other side of the earth.
      {"(80, 0) 0 1200: latitude", over_pole.lat, 80, 1e-12},
      {"(80, 0) 0 1200: longitude", over_pole.lon, -180, 0},
      // Courses symmetric about longitude 5 meet on it.
      {"45 and 315 meet: latitude", meet.lat, std::atan(std::sin(5 * kRad)) / kRad, 1e-9},
      {"45 and 315 meet: longitude", meet.lon, 5, 1e-9},
      {"towards each other on one great circle: point 1", along.lat + along.lon, 0, 0},
      {"foot from (1, 1): latitude", near_foot.lat, 1.0002, 1e-4},
      {"foot from (1, 1): longitude", near_foot.lon, 0, 1e-12},
      {"meridian 15 outside (0, 0)-(10, 10)", double(gc_meridian_crossing(0, 0, 10, 10, 15, &lat)),
       0, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.expected, c.tolerance) << c.what;
  EXPECT_EQ(to_decimal_places(-INFINITY, 3), -INFINITY);
  EXPECT_TRUE(std::isnan(to_decimal_places(NAN, 2000000000)));

  Point p1{}, p2{};
  EXPECT_EQ(gc_course_circle_intersection(0, 0, 90, 0, 1, 30, &p1.lat, &p1.lon, &p2.lat, &p2.lon),
            2);
  EXPECT_NEAR(p1.lat, 0, 1e-12);
  EXPECT_NEAR(p1.lon, 0.5, 1e-12);
  EXPECT_NEAR(p2.lat, 0, 1e-12);
  EXPECT_NEAR(p2.lon, 1.5, 1e-12);
  EXPECT_EQ(gc_course_circle_intersection(0, 0, 0, 0, 1, 30, &p1.lat, &p1.lon, &p2.lat, &p2.lon),
            0);
}

// --- Where the spherical trigonometry goes wrong if written carelessly. ---

// The longitude step comes from the destination, not from the start's latitude alone, and it
// may pass a quarter turn.
TEST(Geometry, DestinationOnLongLegsAndPastTheDateLine) {
  const struct {
    Point start;
    double course, distance;
  } legs[] = {
      {{60, 0}, 45, 600},   {{-50, 170}, 120, 600},   {{0, 0}, 30, 6000},
      {{80, 0}, 90, 1200},  {{70, -20}, 60, 3000},    {{10, 100}, 300, 9000},
      {{-85, 0}, 270, 900}, {{45, 45}, 179.5, 12000}, {{0, 179}, 90, 120},
  };
  for (const auto& leg : legs) {
    const Point got = destination(leg.start, leg.course, leg.distance);
    const Vec expected = travelled(at(leg.start), leg.course, leg.distance);
    EXPECT_LT(arc(at(got), expected), 1e-9)
        << leg.start.lat << " " << leg.start.lon << " " << leg.course << " " << leg.distance;
    EXPECT_GE(got.lon, -180);
    EXPECT_LT(got.lon, 180);
  }
  // From latitude 80 north-east for 1200 NM the way passes near the pole: the longitude changes
  // by more than a quarter turn.
  EXPECT_GT(destination({80, 0}, 45, 1200).lon, 90);
}

TEST(Geometry, DueNorthOrSouthPastAPole) {
  const struct {
    Point start;
    double course, distance;
    Point expected;
  } cases[] = {
      {{80, 0}, 0, 1200, {80, -180}},      {{80, 30}, 360, 1200, {80, -150}},
      {{-80, 30}, 180, 1200, {-80, -150}}, {{60, 10}, 0, 3600, {60, -170}},
      {{89, 0}, 0, 21600, {89, 0}},        {{0, 0}, 0, 10800, {0, -180}},
      {{-70, -100}, 180, 1500, {-85, 80}}, {{10, 20}, -180, 600, {0, 20}},
  };
  for (const auto& c : cases) {
    const Point got = destination(c.start, c.course, c.distance);
    EXPECT_NEAR(got.lat, c.expected.lat, 1e-9) << c.start.lat << " " << c.course;
    EXPECT_NEAR(got.lon, c.expected.lon, 1e-9) << c.start.lat << " " << c.course;
    EXPECT_LT(arc(at(got), travelled(at(c.start), std::fmod(std::fabs(c.course), 360), c.distance)),
              1e-9);
  }
}

TEST(Geometry, CoursesFromAPoleLeadBackByDestination) {
  const Point poles[] = {{90, 0}, {90, 40}, {-90, 0}, {-90, -120}};
  const Point targets[] = {{0, 30}, {45, -100}, {-30, 170}};
  for (const Point& pole : poles) {
    for (const Point& target : targets) {
      double course = 0;
      const double d = gc_distance_course(target.lat, target.lon, pole.lat, pole.lon, &course);
      const Point back = destination(pole, course, d);
      EXPECT_LT(arc(at(back), at(target)), 1e-6)
          << pole.lat << " " << pole.lon << " " << target.lat << " " << target.lon;
    }
  }
}

// Rounding carries the cosine of the course a hair past 1 for points on one meridian. The raw
// inverse cosine gives NaN there; the library clamps and gives the meridian's course.
TEST(Geometry, CourseCosinePastOneIsClamped) {
  int found = 0;
  for (int i = 1; i < 2000 && found < 5; ++i) {
    const double from_lat = -80 + 0.077 * i;
    const double to_lat = from_lat + 0.0113 * (i % 7 + 1);
    const double t = to_lat / DEG, f = from_lat / DEG;
    const double delta = 2 * std::asin(std::fabs(std::sin((f - t) / 2)));
    const double raw =
        (std::sin(t) - std::cos(delta) * std::sin(f)) / (std::sin(delta) * std::cos(f));
    if (!(raw > 1)) continue;
    ++found;
    EXPECT_TRUE(std::isnan(std::acos(raw))) << raw;
    double course = -1;
    gc_distance_course(to_lat, 20, from_lat, 20, &course);
    EXPECT_EQ(course, 0) << from_lat << " to " << to_lat;
  }
  EXPECT_GT(found, 0) << "no meridian pair pushed the cosine past 1";
}

TEST(Geometry, CourseIntersectionAheadBeyondAQuarterCircle) {
  const struct {
    Point p1;
    double c1;
    Point p2;
    double c2;
  } cases[] = {
      {{0, 0}, 359, {0, 10}, 1},   // turning slightly apart: they meet far ahead
      {{0, 0}, 315, {0, 10}, 45},  // turning away: the crossing ahead of 1 lies behind 2
      {{0, 0}, 10, {0, 10}, 350},  // turning together: within a quarter circle
      {{40, -70}, 80, {50, 0}, 200}, {{-30, 150}, 100, {20, -170}, 10},
  };
  for (const auto& c : cases) {
    Point x{};
    EXPECT_EQ(
        gc_course_intersection(c.p1.lat, c.p1.lon, c.c1, c.p2.lat, c.p2.lon, c.c2, &x.lat, &x.lon),
        1);
    EXPECT_LT(off_circle(at(x), unit(pole_of(at(c.p1), c.c1))), 1e-8) << c.c1 << " " << c.c2;
    EXPECT_LT(off_circle(at(x), unit(pole_of(at(c.p2), c.c2))), 1e-8) << c.c1 << " " << c.c2;
    EXPECT_GE(dot(at(x), heading(at(c.p1), c.c1)), 0) << "behind point 1";
  }
  Point x{};
  gc_course_intersection(0, 0, 359, 0, 10, 1, &x.lat, &x.lon);
  EXPECT_GT(arc(at(x), at(0, 0)), 5400);
  EXPECT_NEAR(x.lon, -175, 1e-9);
}

// The crossings with a range circle lie on it whether the start is inside it, the centre lies
// behind, or the course runs through the centre.
TEST(Geometry, CourseCircleCrossings) {
  const struct {
    const char* what;
    Point start;
    double course;
    Point centre;
    double radius;
    int result;
  } cases[] = {
      {"inside, centre ahead on the course", {0, 0}, 90, {0, 0.5}, 60, 1},
      {"inside, centre behind on the course", {0, 0}, 90, {0, -0.5}, 60, 1},
      {"inside, centre off the course", {0, 0}, 45, {0.3, 0.1}, 60, 1},
      {"inside, centre behind and aside", {10, 10}, 200, {11, 10.5}, 150, 1},
      {"outside, centre ahead on the course", {0, 0}, 90, {0, 2}, 60, 2},
      {"outside, centre ahead and aside", {50, 0}, 80, {51, 5}, 120, 2},
      {"outside, centre behind on the course", {0, 0}, 90, {0, -2}, 60, 0},
      {"outside, centre behind and aside", {50, 0}, 260, {51, 5}, 120, 0},
      {"at the centre", {20, 30}, 135, {20, 30}, 90, 1},
      {"missing it aside", {0, 0}, 0, {0, 3}, 60, 0},
  };
  for (const auto& c : cases) {
    Point p1{-99, -99}, p2{-99, -99};
    const int n =
        gc_course_circle_intersection(c.start.lat, c.start.lon, c.course, c.centre.lat,
                                      c.centre.lon, c.radius, &p1.lat, &p1.lon, &p2.lat, &p2.lon);
    EXPECT_EQ(n, c.result) << c.what;
    if (n == 0) {
      EXPECT_EQ(p1.lat, -99) << c.what << ": outputs left as they were";
      continue;
    }
    const Vec start = at(c.start);
    const Vec ahead = heading(start, c.course);
    const Vec normal = unit(pole_of(start, c.course));
    for (const Point& p : {p1, p2}) {
      EXPECT_LT(off_circle(at(p), normal), 1e-9) << c.what;
      EXPECT_NEAR(arc(at(p), at(c.centre)), c.radius, 1e-9) << c.what;
    }
    EXPECT_GE(dot(at(p1), ahead), 0) << c.what << ": point 1 ahead";
    if (n == 2) {
      EXPECT_LE(arc(start, at(p1)), arc(start, at(p2))) << c.what << ": the nearer first";
    } else if (c.start.lat != c.centre.lat || c.start.lon != c.centre.lon) {
      EXPECT_LT(dot(at(p2), ahead), 0) << c.what << ": point 2 behind";
    }
  }
}

// The foot of the perpendicular is the nearest point of the great circle, ahead or behind,
// near or more than a quarter circle away.
TEST(Geometry, FootOfThePerpendicular) {
  const struct {
    Point start;
    double course;
    Point c;
  } cases[] = {
      {{0, 0}, 0, {-5, 1}},          // behind the start
      {{0, 0}, 90, {10, -20}},       // behind, aside
      {{0, 0}, 0, {120 - 90, 180}},  // more than a quarter circle ahead over the pole
      {{30, 40}, 70, {-20, -150}},   // far away
      {{30, 40}, 70, {35, 60}},
  };
  for (const auto& c : cases) {
    Point f{};
    gc_foot_on_course(c.start.lat, c.start.lon, c.course, c.c.lat, c.c.lon, &f.lat, &f.lon);
    const Vec normal = unit(pole_of(at(c.start), c.course));
    const Vec nearest = unit(at(c.c) - dot(at(c.c), normal) * normal);
    EXPECT_LT(arc(at(f), nearest), 1e-8) << c.c.lat << " " << c.c.lon;
  }
  Point f{};
  gc_foot_on_track(0, 0, 0, 10, 1, -3, &f.lat, &f.lon);  // beyond point 1, away from point 2
  EXPECT_NEAR(f.lat, 0, 1e-12);
  EXPECT_NEAR(f.lon, -3, 1e-9);
}

TEST(Geometry, CircleCrossings) {
  const struct {
    const char* what;
    Point c1;
    double r1;
    Point c2;
    double r2;
    int result;
  } cases[] = {
      {"two points", {0, 0}, 60, {0, 1.5}, 60, 2},
      {"two points, unequal and far north", {70, 10}, 200, {72, 40}, 500, 2},
      {"touching outside", {0, 0}, 30, {0, 1}, 30, 1},
      {"touching inside, on the far side of centre 1", {0, 0}, 30, {0, 1}, 90, 1},
      {"one inside the other", {0, 0}, 30, {0, 1}, 100, 0},
      {"apart", {0, 0}, 20, {0, 1}, 30, 0},
      {"a radius of 0", {0, 0}, 0, {0, 1}, 60, 0},
      {"more than a full circle round", {0, 0}, 10500, {0, 20}, 10500, 0},
  };
  for (const auto& c : cases) {
    Point p1{-99, -99}, p2{-99, -99};
    const int n = gc_circle_intersection(c.c1.lat, c.c1.lon, c.r1, c.c2.lat, c.c2.lon, c.r2, 90, 0,
                                         &p1.lat, &p1.lon, &p2.lat, &p2.lon);
    EXPECT_EQ(n, c.result) << c.what;
    if (n == 0) {
      EXPECT_EQ(p1.lat, -99) << c.what << ": outputs left as they were";
      continue;
    }
    for (const Point& p : {p1, p2}) {
      EXPECT_NEAR(arc(at(p), at(c.c1)), c.r1, 1e-9) << c.what;
      EXPECT_NEAR(arc(at(p), at(c.c2)), c.r2, 1e-9) << c.what;
    }
    if (n == 1) {
      EXPECT_EQ(p1.lat, p2.lat);
      EXPECT_EQ(p1.lon, p2.lon);
    } else {
      EXPECT_GT(p1.lat, p2.lat) << c.what << ": the one nearer the north pole first";
    }
  }
  // The touching point inside lies away from centre 2.
  Point p{}, q{};
  ASSERT_EQ(gc_circle_intersection(0, 0, 30, 0, 1, 90, 0, 0, &p.lat, &p.lon, &q.lat, &q.lon), 1);
  EXPECT_NEAR(p.lon, -0.5, 1e-9);
  // The reference point orders them.
  ASSERT_EQ(gc_circle_intersection(0, 0, 60, 0, 1.5, 60, -90, 0, &p.lat, &p.lon, &q.lat, &q.lon),
            2);
  EXPECT_LT(p.lat, q.lat);
}

TEST(Geometry, MeridianAndParallelCrossings) {
  double lat = -99;
  ASSERT_EQ(gc_meridian_crossing(0, 0, 10, 10, 5, &lat), 1);
  EXPECT_LT(off_circle(at(lat, 5), unit(cross(at(0, 0), at(10, 10)))), 1e-9);
  ASSERT_EQ(gc_meridian_crossing(10, 175, 20, -170, 180, &lat), 1);  // across the date line
  EXPECT_LT(off_circle(at(lat, 180), unit(cross(at(10, 175), at(20, -170)))), 1e-9);

  // The great circle through (0, 0) and (10, 10) rises to about latitude 45 either way: the
  // parallels beyond are never reached, north or south.
  for (const double beyond : {60.0, -60.0, 89.0, -89.0}) {
    double x1 = -99, x2 = -99;
    EXPECT_EQ(gc_parallel_crossings(0, 0, 10, 10, beyond, &x1, &x2), 0) << beyond;
    EXPECT_EQ(x1, -99);
    EXPECT_EQ(x2, -99);
  }
  double x1 = -99, x2 = -99;
  EXPECT_EQ(gc_parallel_crossings(3, 4, 3, 4, 10, &x1, &x2), 0) << "coincident points";
  const Vec normal = unit(cross(at(0, 0), at(10, 10)));
  for (const double parallel : {5.0, 30.0, 44.0}) {
    const int n = gc_parallel_crossings(0, 0, 10, 10, parallel, &x1, &x2);
    ASSERT_GT(n, 0) << parallel;
    EXPECT_LT(off_circle(at(parallel, x1), normal), 1e-9) << parallel;
    EXPECT_LT(off_circle(at(parallel, x2), normal), 1e-9) << parallel;
  }
  double x = -99;
  ASSERT_EQ(gc_segment_parallel_crossing(0, 0, 10, 10, 5, &x), 1);
  EXPECT_LT(off_circle(at(5, x), normal), 1e-9);
  EXPECT_GT(x, 0);
  EXPECT_LT(x, 10);
  EXPECT_EQ(gc_segment_parallel_crossing(0, 0, 10, 10, 20, &x), 0);
  EXPECT_EQ(gc_segment_parallel_crossing(0, 0, 10, 10, -60, &x), 0);
  // A long leg far from the poles: it crosses 19.08 N about 1,359 NM out, at 35.56 E.
  ASSERT_EQ(gc_segment_parallel_crossing(-2.95, 40.93, 76.71, -54.45, 19.08, &x), 1);
  EXPECT_NEAR(x, 35.56, 0.01);
}

// Legs of 600 to 9,000 NM against a parallel, the crossing found by walking the leg as vectors:
// where the walk crosses the parallel there is one crossing on the leg, and the answer is it;
// where it does not, none.
TEST(Geometry, SegmentParallelCrossingOnLongLegs) {
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> latitude(-80, 80), longitude(-180, 180);
  int crossed = 0, missed = 0;
  for (int n = 0; n < 2000; ++n) {
    const double lat1 = latitude(random), lon1 = longitude(random);
    const double lat2 = latitude(random), lon2 = longitude(random);
    const double parallel = latitude(random);
    const Vec p1 = at(lat1, lon1), p2 = at(lat2, lon2);
    const double leg = arc(p1, p2);
    if (leg < 600 || leg > 9000) continue;
    // The leg's points by the angle from point 1, in the plane of the two points.
    const Vec towards = unit(p2 - dot(p1, p2) * p1);
    auto point = [&](double t) {
      const double a = t * leg / kNmPerRad;
      return std::cos(a) * p1 + std::sin(a) * towards;
    };
    int changes = 0;
    double where = 0;
    constexpr int STEPS = 4000;
    double before = point(0).z - std::sin(parallel * kRad);
    bool near_touch = std::fabs(before) < 1e-4;
    for (int i = 1; i <= STEPS; ++i) {
      const Vec p = point(double(i) / STEPS);
      const double now = p.z - std::sin(parallel * kRad);
      near_touch = near_touch || std::fabs(now) < 1e-4;
      if ((before < 0) != (now < 0)) {
        ++changes;
        where = std::atan2(p.y, p.x) / kRad;
      }
      before = now;
    }
    if (near_touch) continue;  // grazing the parallel or ending on it: either answer holds
    double x = -999;
    const int found = gc_segment_parallel_crossing(lat1, lon1, lat2, lon2, parallel, &x);
    if (changes == 0) {
      EXPECT_EQ(found, 0) << lat1 << " " << lon1 << " " << lat2 << " " << lon2 << " " << parallel;
      ++missed;
    } else {
      ASSERT_EQ(found, 1) << lat1 << " " << lon1 << " " << lat2 << " " << lon2 << " " << parallel;
      if (changes == 1) {
        EXPECT_LT(angle_apart(x, where), 0.5);
      }
      ++crossed;
    }
  }
  EXPECT_GT(crossed, 100);
  EXPECT_GT(missed, 100);
}

TEST(Geometry, SunAndTime) {
  // At the spring equinox (day 80) the sun stands overhead at the equator at local solar noon.
  const double noon = 12 + equation_of_time(80) / 60;
  EXPECT_NEAR(sun_elevation(noon, 80, 0, 0), 90, 1e-9);
  EXPECT_NEAR(sun_elevation(noon - 6, 80, 0, 90), 90, 1e-9);  // 90 east: six hours earlier
  EXPECT_NEAR(sun_elevation(noon, 80, 50, 0), 40, 1e-9);
  // At midsummer in the north it stands higher in the north than in the south.
  const double june = 80 + 365.0 / 4;
  const double june_noon = 12 + equation_of_time(june) / 60;
  EXPECT_NEAR(sun_elevation(june_noon, june, 50, 0), 63.5, 1e-9);
  EXPECT_NEAR(sun_elevation(june_noon, june, -50, 0), 16.5, 1e-9);
  // Solar time is clock time less the equation: mid-February the sun keeps about 14 minutes
  // behind the clock, early November about 16 ahead.
  EXPECT_NEAR(equation_of_time(44), 14.0, 0.2);
  EXPECT_NEAR(equation_of_time(307), -16.1, 0.2);
}

// --- Against the vector formulation on many random cases. ---

constexpr int kRandomCases = 20000;

TEST(GeometryProperties, DestinationThenDistanceAndCourse) {
  Draw draw;
  Worst position{"destination off the vector destination (NM)"};
  Worst distance{"distance back, error (NM)"};
  Worst course{"course back, error (degrees)"};
  Worst pair_distance{"distance of random pairs, error (NM)"};
  Worst pair_course{"course of random pairs, error (degrees)"};
  for (int i = 0; i < kRandomCases; ++i) {
    const Point start = draw.point();
    const double c = draw.uniform(0, 360);
    const double d = draw.distance(10000);
    const Point end = destination(start, c, d);
    position.see(arc(at(end), travelled(at(start), c, d)));
    double back_course = 0;
    const double back = gc_distance_course(end.lat, end.lon, start.lat, start.lon, &back_course);
    distance.see(std::fabs(back - d));
    course.see(angle_apart(back_course, c));

    const Point other = draw.point();
    double pc = 0;
    const double pd = gc_distance_course(other.lat, other.lon, start.lat, start.lon, &pc);
    pair_distance.see(std::fabs(pd - arc(at(start), at(other))));
    if (pd < 10000) pair_course.see(angle_apart(pc, course_towards(at(start), at(other))));
  }
  EXPECT_LT(position.value, 1e-9);
  EXPECT_LT(distance.value, 1e-9);
  EXPECT_LT(course.value, 1e-4);
  EXPECT_LT(pair_distance.value, 1e-9);
  EXPECT_LT(pair_course.value, 1e-6);
}

TEST(GeometryProperties, CourseIntersectionLiesOnBothCourses) {
  Draw draw;
  Worst off1{"course crossing off course 1 (NM)"};
  Worst off2{"course crossing off course 2 (NM)"};
  Worst behind{"course crossing behind point 1 (NM)"};
  for (int i = 0; i < kRandomCases; ++i) {
    const Point p1 = draw.point(), p2 = draw.point();
    const double c1 = draw.uniform(0, 360), c2 = draw.uniform(0, 360);
    Point x{};
    ASSERT_EQ(gc_course_intersection(p1.lat, p1.lon, c1, p2.lat, p2.lon, c2, &x.lat, &x.lon), 1);
    off1.see(off_circle(at(x), unit(pole_of(at(p1), c1))));
    off2.see(off_circle(at(x), unit(pole_of(at(p2), c2))));
    behind.see(std::fmax(0, -dot(at(x), heading(at(p1), c1))) * kNmPerRad);
  }
  EXPECT_LT(off1.value, 1e-7);
  EXPECT_LT(off2.value, 1e-7);
  EXPECT_LT(behind.value, 1e-9);
}

TEST(GeometryProperties, CourseCircleCrossingsLieOnBoth) {
  Draw draw;
  Worst off_course{"course-circle point off the course (NM)"};
  Worst off_circle_error{"course-circle point off the circle (NM)"};
  int counted = 0, mismatched = 0;
  for (int i = 0; i < kRandomCases; ++i) {
    const Point p = draw.point();
    const double c = draw.uniform(0, 360);
    // A centre within 3000 NM of the start, a radius up to 3000 NM.
    const Point centre = destination(p, draw.uniform(0, 360), draw.distance(3000));
    const double r = draw.distance(3000);
    Point p1{}, p2{};
    const int n = gc_course_circle_intersection(p.lat, p.lon, c, centre.lat, centre.lon, r, &p1.lat,
                                                &p1.lon, &p2.lat, &p2.lon);
    // The crossings by vectors: the great circle p cos u + t sin u meets the circle where its
    // projection on the centre is cos r.
    const Vec start = at(p), t = heading(start, c), k = at(centre);
    const double a = dot(start, k), b = dot(t, k);
    const double reach = std::hypot(a, b), cos_r = std::cos(r / kNmPerRad);
    int expected = 0;
    bool clear = std::fabs(reach - std::fabs(cos_r)) > 1e-9;
    if (cos_r <= reach) {
      const double mid = std::atan2(b, a), half = std::acos(cos_r / reach);
      for (const double u : {mid - half, mid + half}) {
        const double wrapped = std::remainder(u, 2 * std::numbers::pi);
        expected += wrapped >= 0;
        clear = clear && std::fabs(wrapped) > 1e-9 &&
                std::fabs(std::fabs(wrapped) - std::numbers::pi) > 1e-9;
      }
    }
    if (clear) {
      ++counted;
      if (n != expected) ++mismatched;
      EXPECT_EQ(n, expected) << p.lat << " " << p.lon << " " << c << " " << centre.lat << " "
                             << centre.lon << " " << r;
    }
    if (n == 0) continue;
    const Vec normal = unit(pole_of(start, c));
    for (const Point& q : {p1, p2}) {
      off_course.see(off_circle(at(q), normal));
      off_circle_error.see(std::fabs(arc(at(q), k) - r));
    }
  }
  EXPECT_GT(counted, kRandomCases * 9 / 10);
  EXPECT_EQ(mismatched, 0);
  EXPECT_LT(off_course.value, 1e-8);
  EXPECT_LT(off_circle_error.value, 1e-8);
}

TEST(GeometryProperties, CircleCrossingsLieOnBothCircles) {
  Draw draw;
  Worst off1{"circle-circle point off circle 1 (NM)"};
  Worst off2{"circle-circle point off circle 2 (NM)"};
  Worst order{"circle-circle point 1 farther from the reference (NM)"};
  int two = 0;
  for (int i = 0; i < kRandomCases; ++i) {
    const Point c1 = draw.point();
    // Radii of the order of the centres' distance, so that most pairs meet.
    const double d = draw.distance(8000);
    const Point c2 = destination(c1, draw.uniform(0, 360), d);
    const double r1 = d * draw.uniform(0.05, 1.2), r2 = d * draw.uniform(0.05, 1.2);
    const Point ref = draw.point();
    Point p1{}, p2{};
    const int n = gc_circle_intersection(c1.lat, c1.lon, r1, c2.lat, c2.lon, r2, ref.lat, ref.lon,
                                         &p1.lat, &p1.lon, &p2.lat, &p2.lon);
    // Whether they meet, by the vectors' distance of the centres: the triangle of the centres
    // and a crossing must close. Within rounding of closing, either answer holds.
    const Vec k1 = at(c1), k2 = at(c2);
    const double apart = arc(k1, k2);
    const double margins[] = {r1 + r2 - apart, apart - std::fabs(r1 - r2),
                              2 * ANTIPODE - r1 - r2 - apart};
    bool meet = true, clear = true;
    for (const double margin : margins) {
      meet = meet && margin > 0;
      clear = clear && std::fabs(margin) > 1e-6;
    }
    if (!clear) continue;
    EXPECT_EQ(n, meet ? 2 : 0) << c1.lat << " " << c1.lon << " " << r1 << " " << c2.lat << " "
                               << c2.lon << " " << r2;
    if (n != 2) continue;
    ++two;
    off1.see(std::fabs(arc(at(p1), k1) - r1));
    off1.see(std::fabs(arc(at(p2), k1) - r1));
    off2.see(std::fabs(arc(at(p1), k2) - r2));
    off2.see(std::fabs(arc(at(p2), k2) - r2));
    // Both points lie on both circles (above), they are two, and the nearer comes first.
    EXPECT_GT(arc(at(p1), at(p2)), 1e-9);
    order.see(arc(at(p1), at(ref)) - arc(at(p2), at(ref)));
  }
  EXPECT_GT(two, kRandomCases / 10);
  EXPECT_LT(off1.value, 1e-8);
  EXPECT_LT(off2.value, 1e-8);
  EXPECT_LE(order.value, 0);
}

TEST(GeometryProperties, FootIsTheNearestPoint) {
  Draw draw;
  Worst foot{"foot off the nearest point (NM)"};
  Worst track{"foot on track off the nearest point (NM)"};
  for (int i = 0; i < kRandomCases; ++i) {
    const Point p = draw.point(), q = draw.point(), c = draw.point();
    const double course = draw.uniform(0, 360);
    const Vec normal = unit(pole_of(at(p), course));
    if (std::fabs(dot(at(c), normal)) > 0.999999) continue;  // every point about equally near
    Point f{};
    gc_foot_on_course(p.lat, p.lon, course, c.lat, c.lon, &f.lat, &f.lon);
    foot.see(arc(at(f), unit(at(c) - dot(at(c), normal) * normal)));

    const Vec track_normal = unit(cross(at(p), at(q)));
    if (arc(at(p), at(q)) < 1 || arc(at(p), at(q)) > 10700) continue;
    if (std::fabs(dot(at(c), track_normal)) > 0.999999) continue;
    gc_foot_on_track(p.lat, p.lon, q.lat, q.lon, c.lat, c.lon, &f.lat, &f.lon);
    track.see(arc(at(f), unit(at(c) - dot(at(c), track_normal) * track_normal)));
  }
  EXPECT_LT(foot.value, 1e-6);
  EXPECT_LT(track.value, 1e-6);
}

TEST(GeometryProperties, MeridianAndParallelCrossingsLieOnTheGreatCircle) {
  Draw draw;
  Worst meridian{"meridian crossing off the great circle (NM)"};
  Worst on_parallel{"parallel crossing off the great circle (NM)"};
  for (int i = 0; i < kRandomCases; ++i) {
    const Point p1 = draw.point(), p2 = draw.point();
    const Vec normal = unit(cross(at(p1), at(p2)));
    const double between = p1.lon + draw.uniform(0.01, 0.99) * std::remainder(p2.lon - p1.lon, 360);
    const double lon = std::remainder(between, 360);
    double lat = 0;
    if (gc_meridian_crossing(p1.lat, p1.lon, p2.lat, p2.lon, lon, &lat) == 1) {
      meridian.see(off_circle(at(lat, lon), normal));
    }
    const double parallel = std::asin(draw.uniform(-1, 1)) / kRad;
    double x1 = -999, x2 = -999;
    const int n = gc_parallel_crossings(p1.lat, p1.lon, p2.lat, p2.lon, parallel, &x1, &x2);
    const double highest = std::acos(std::fabs(normal.z)) / kRad;
    if (std::fabs(parallel) > highest + 1e-9) {
      EXPECT_EQ(n, 0) << parallel << " above " << highest;
    }
    if (n > 0) {
      ASSERT_FALSE(std::isnan(x1) || std::isnan(x2));
      on_parallel.see(off_circle(at(parallel, x1), normal));
      on_parallel.see(off_circle(at(parallel, x2), normal));
    }
  }
  EXPECT_LT(meridian.value, 1e-5);
  EXPECT_LT(on_parallel.value, 1e-9);
}

}  // namespace
