// Navigation arithmetic on a spherical earth: distance and course between positions, the
// position reached along a course, crossings of courses and range circles, where a great circle
// crosses a meridian or a parallel, the foot of a perpendicular; turn radius and bank, angle
// helpers, decimal places, a stepped schedule, the equation of time and a rough sun elevation.
//
// Positions are latitude and longitude in degrees, north and east positive; courses are true
// courses in degrees, clockwise from north; distances and radii are nautical miles (one minute
// of arc of a great circle is one NM); speeds knots; banks degrees. A point is passed as its
// latitude then its longitude. Inputs come first, then the out-parameters (each must point to a
// double), and an integer result, where there is one, is 0 when no point was found.
//
// All pure: no state, no allocation, no exceptions. A longitude an operation computes comes back
// in [-180, 180); one it passes through (a start it does not move from) stays as it was given.
//
// Inverse sines and cosines are clamped: the course of gc_distance_course is an inverse cosine
// whose argument rounding carries past 1 for points on one meridian and for nearly coincident
// or antipodal points; it is clamped into [-1, 1], so the course comes out 0 or 180, never NaN.
// The other inverse sines and cosines only receive arguments their operation has checked to lie
// within [-1, 1] (NEAR_ONE in gc_meridian_crossing, the reach of the great circle in
// gc_parallel_crossings). Positions, crossings and feet are computed with atan2, which needs no
// clamping and keeps its precision near the poles and beyond a quarter circle.
#pragma once

namespace gauge::geometry {

inline constexpr double DEG = 57.29577951308232;       // degrees per radian
inline constexpr double NMR = 3437.7467707849396;      // nautical miles per radian
inline constexpr double GTURN = 68654.304;             // knots squared per nautical mile of radius
inline constexpr double TINY = 1e-15;                  // below this a value counts as zero
inline constexpr double NEAR_ONE = 0.999999999999999;  // above this a sine or cosine counts as 1
inline constexpr double ANTIPODE = 10800;  // NM to the antipode; no bank from this radius on

// x brought to n decimal places; n < 0 rounds to tens, hundreds... Halves go away from zero:
// (2.5, 0) is 3, (-2.5, 0) is -3. Where |x| * 10^n reaches 2^53, x has no more places to round
// and comes back as it is ((1.5, 30) is 1.5); NaN and infinities too. Any n takes bounded work.
double to_decimal_places(double x, int n);

// The radius (NM) of a level turn at `speed` knots and `bank` degrees; a bank below 1 degree
// (in magnitude) counts as 1.
double turn_radius(double speed, double bank);

// The bank (degrees) of a level turn of `radius` NM at `speed` knots; 0 for a radius of 0 or of
// ANTIPODE and more.
double bank_for_radius(double speed, double radius);

// A value stepped on two integer inputs (integer arithmetic, division toward zero): 205 plus 3
// per 10 of a above 190 while b < 150; from b = 150 on a base of 205 to 215 rising with b (b
// above 999 counts in hundreds), plus 5 per 10 of a above 190.
int stepped_schedule(int a, int b);

// The mean of two bearings, on the side of the circle where they lie closer together: (10, 30)
// is 20, (350, 10) is 360.
double mean_bearing(double a, double b);

// a - b brought into [-180, 180] by one turn either way.
double angle_difference(double a, double b);

// a - b brought into (-180, 180] by one turn either way.
double angle_difference_open(double a, double b);

// Flat-earth distance (NM, returned) and course from the origin to the destination; good for
// short legs away from the poles.
double flat_distance_course(double lat_origin, double lon_origin, double lat_destination,
                            double lon_destination, double* course);

// Great-circle distance (NM, returned) and initial course from the origin to the destination.
// Note the order: destination first. Coincident points give 0 and course 180. From a pole,
// where every way is south (north), the course is the one that `gc_destination` from that pole
// turns into the destination's longitude: 180 + lon_origin - lon_destination from the north
// pole, lon_destination - lon_origin from the south pole.
double gc_distance_course(double lat_destination, double lon_destination, double lat_origin,
                          double lon_origin, double* course);

// The point `distance` NM from the start along the great circle of initial `course`. A negative
// course or distance behaves as its magnitude. A course due north or south that runs past a
// pole comes down the other side, on the meridian 180 degrees away.
void gc_destination(double lat, double lon, double course, double distance, double* lat_out,
                    double* lon_out);

// Where the great circle of course 2 through point 2 crosses course 1: the crossing that lies
// ahead of point 1 on course 1, within half a circle (whether or not it lies ahead on course 2).
// When course 1 runs through point 2 the answer is point 2; when course 2 runs through point 1,
// or both courses lie on one great circle, point 1. Returns 1.
int gc_course_intersection(double lat1, double lon1, double course1, double lat2, double lon2,
                           double course2, double* lat_out, double* lon_out);

// Points A and B ordered by their distance from R: A first only when it is strictly nearer.
void order_by_distance(double lat_a, double lon_a, double lat_b, double lon_b, double lat_r,
                       double lon_r, double* lat_first, double* lon_first, double* lat_second,
                       double* lon_second);

// Where the great circle of `course` through the start crosses the circle of `radius` NM (its
// magnitude) about the centre. The crossings are counted ahead of the start, within half a
// circle:
//   2: both lie ahead; point 1 is the nearer.
//   1: one lies ahead (the start is inside the circle, say): point 1 is it, point 2 the crossing
//      behind the start. A start at the centre gives the point `radius` ahead as both points.
//   0: the great circle misses the circle, the radius is 0, or both crossings lie behind the
//      start; the outputs are left as they were.
int gc_course_circle_intersection(double lat, double lon, double course, double lat_centre,
                                  double lon_centre, double radius, double* lat1_out,
                                  double* lon1_out, double* lat2_out, double* lon2_out);

// Where the circle of r1 NM about centre 1 crosses the circle of r2 NM about centre 2, the
// crossing nearer the reference point first (order_by_distance). The crossings lie r1 from
// centre 1 on the courses crs12 + a and crs12 - a, crs12 being the course to centre 2 and a the
// angle at centre 1 of the triangle of the centres and a crossing (sides r1, r2 and the centres'
// distance d), from the half-angle formula
//   tan(a / 2) = sqrt(sin(s - d) sin(s - r1) / (sin s sin(s - r2))),  s = (r1 + r2 + d) / 2,
// each sine taken of the margin by which one of the triangle's inequalities holds
// (r1 + r2 - d, d + r2 - r1, d + r1 - r2, and 2 * ANTIPODE - r1 - r2 - d for sin s).
//   0: a radius below TINY, or a margin below -TOUCHING: the circles lie apart, one holds the
//      other, or they reach round the back of the earth past each other. Outputs left as they
//      were.
//   1: a margin within TOUCHING of 0: the circles touch (from outside, from inside, or round the
//      back), a is exactly 0 or 180, and the one point on course crs12 + a is both outputs. A
//      computed |sin a| below TINY counts the same; so do coincident equal circles.
//   2: otherwise; a lies strictly between 0 and 180.
inline constexpr double TOUCHING = 1e-9;  // NM: circles this close to touching touch

int gc_circle_intersection(double lat_centre1, double lon_centre1, double radius1,
                           double lat_centre2, double lon_centre2, double radius2, double lat_ref,
                           double lon_ref, double* lat1_out, double* lon1_out, double* lat2_out,
                           double* lon2_out);

// The point of the great circle of `course` through the start nearest to point C (the foot of
// the perpendicular from C), ahead of or behind the start.
void gc_foot_on_course(double lat, double lon, double course, double lat_c, double lon_c,
                       double* lat_out, double* lon_out);

// The foot of the perpendicular from point C on the great circle through points 1 and 2.
void gc_foot_on_track(double lat1, double lon1, double lat2, double lon2, double lat_c,
                      double lon_c, double* lat_out, double* lon_out);

// The latitude where the great circle from point 1 to point 2 crosses the meridian `lon`; 1 if
// the meridian lies strictly between the two points' longitudes (the shorter way) and the
// crossing is well defined, else 0 (output left as it was).
int gc_meridian_crossing(double lat1, double lon1, double lat2, double lon2, double lon,
                         double* lat_out);

// The longitudes where the great circle through points 1 and 2 crosses the parallel `lat`,
// counted on the side of point 1 towards point 2 (the shorter way in longitude): 2 (the one
// nearer point 1 in longitude first), 1 (both outputs that one) or 0 (no crossing that way, a
// parallel the great circle never reaches, or coincident points; outputs left as they were).
int gc_parallel_crossings(double lat1, double lon1, double lat2, double lon2, double lat,
                          double* lon1_out, double* lon2_out);

// The longitude where the leg from point 1 to point 2 crosses the parallel `lat`: 1 if a
// crossing lies between them, else 0 (output left as it was). A crossing X of the great circle
// lies on the leg when d(1, X) + d(X, 2) is d(1, 2) within SEGMENT_TOLERANCE NM; the crossing
// nearer point 1 in longitude is tried first.
inline constexpr double SEGMENT_TOLERANCE = 1e-6;
int gc_segment_parallel_crossing(double lat1, double lon1, double lat2, double lon2, double lat,
                                 double* lon_out);

// The equation of time (minutes) on a day of the year.
double equation_of_time(double day);

// A rough elevation of the sun (degrees) at `utc` hours on a day of the year, seen from a
// position.
double sun_elevation(double utc, double day, double lat, double lon);

}  // namespace gauge::geometry
