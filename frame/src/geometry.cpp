#include "frame/geometry.h"

#include <cmath>

#include "frame/maths.h"

namespace gauge::geometry {

namespace {

double wrap360(double x) { return x - 360 * maths::floor(x / 360); }
double wrap180(double x) { return x - 360 * maths::floor(x / 360 + 0.5); }
double squared(double x) { return x * x; }

// Rounding can carry a cosine a hair past 1 (nearly coincident or antipodal points); the angle
// is then 0 or 180 degrees, not a NaN.
double clamped_acos(double x) { return maths::acos(x < -1 ? -1 : x > 1 ? 1 : x); }

// The point `along` NM from the start on the great circle of `course`: ahead for a positive
// distance, behind for a negative one.
void along_course(double lat, double lon, double course, double along, double* lat_out,
                  double* lon_out) {
  if (along >= 0) {
    gc_destination(lat, lon, course, along, lat_out, lon_out);
  } else {
    gc_destination(lat, lon, wrap360(course + 180), -along, lat_out, lon_out);
  }
}

void copy_point(double lat, double lon, double* lat_out, double* lon_out) {
  *lat_out = lat;
  *lon_out = lon;
}

}  // namespace

double to_decimal_places(double x, int n) {
  if (!std::isfinite(x)) return x;
  if (x == 0) return 0;
  const bool negative = x < 0;
  const double factor = n < 0 ? 0.1 : 10;
  const unsigned count = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  // Going up, from 2^53 on a double holds whole numbers only: x has no more places to round.
  // Going down, below a half the value rounds to 0 however far it goes on. Either comes within
  // a few hundred steps, whatever n is.
  constexpr double WHOLE = 9007199254740992.0;
  double y = std::fabs(x);
  for (unsigned i = 0; i < count; ++i) {
    y *= factor;
    if (n > 0 && y >= WHOLE) return x;
    if (n < 0 && y < 0.5) return negative ? -0.0 : 0.0;
  }
  y = maths::fmod(y, 1.0) < 0.5 ? maths::floor(y) : maths::ceil(y);
  for (unsigned i = 0; i < count; ++i) y /= factor;
  return negative ? -y : y;
}

double turn_radius(double speed, double bank) {
  double b = std::fabs(bank);
  if (b < 1) b = 1;
  return speed * speed / GTURN / maths::tan(b / DEG);
}

double bank_for_radius(double speed, double radius) {
  if (std::fabs(radius) >= ANTIPODE || radius == 0) return 0;
  return DEG * maths::atan(speed * speed / GTURN / radius);
}

int stepped_schedule(int a, int b) {
  const int d = a > 190 ? a - 190 : 0;  // no overflow for a near the bottom of the range
  if (b < 0) b = 0;
  if (b > 999) b /= 100;
  if (b < 150) return 205 + 3 * (d / 10);
  int base = 205;
  if (b > 400) {
    base = 215;
  } else if (b > 350) {
    base = 212 + 3 * (b - 350) / 50;
  } else if (b > 200) {
    base = 206 + (2 * b - 400) / 50;
  } else if (b > 150) {
    base = 205 + (b - 150) / 50;
  }
  return base + 5 * (d / 10);
}

double mean_bearing(double a, double b) {
  const double m = (a + b) / 2;
  double opposite = m + 180;
  if (opposite > 360) opposite -= 360;
  return maths::cos((m - a) / DEG) > 0 ? m : opposite;
}

double angle_difference(double a, double b) {
  double d = a - b;
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

double angle_difference_open(double a, double b) {
  double d = a - b;
  if (d > 180) {
    d -= 360;
  } else if (d <= -180) {
    d += 360;
  }
  return d;
}

double flat_distance_course(double lat_origin, double lon_origin, double lat_destination,
                            double lon_destination, double* course) {
  const double dlat = angle_difference(lat_destination, lat_origin);
  const double dlon = angle_difference(lon_destination, lon_origin);
  const double x = maths::cos(lat_origin / DEG) * dlon;
  *course = wrap360(DEG * maths::atan2(x, dlat));
  return 60 * maths::sqrt(dlat * dlat + x * x);
}

double gc_distance_course(double lat_destination, double lon_destination, double lat_origin,
                          double lon_origin, double* course) {
  const double to = lat_destination / DEG;
  const double from = lat_origin / DEG;
  double distance = 0;
  double crs = 180;
  const double h = squared(maths::sin((from - to) / 2)) +
                   squared(maths::sin((lon_origin - lon_destination) / DEG / 2)) * maths::cos(to) *
                       maths::cos(from);
  if (h > 0) {
    const double s = maths::sqrt(h);
    distance = s < 1 ? 2 * NMR * maths::asin(s) : ANTIPODE;
    if (std::fabs(maths::cos(from)) < TINY) {
      // At a pole the meridians give no north; the course is the one gc_destination from the
      // pole turns into the destination's longitude.
      crs = from > 0 ? wrap360(180 + lon_origin - lon_destination)
                     : wrap360(lon_destination - lon_origin);
    } else {
      const double delta = distance / NMR;
      crs = DEG * clamped_acos((maths::sin(to) - maths::cos(delta) * maths::sin(from)) /
                               (maths::sin(delta) * maths::cos(from)));
      if (maths::sin((lon_origin - lon_destination) / DEG) > 0) crs = 360 - crs;
    }
  }
  *course = crs;
  return distance;
}

void gc_destination(double lat, double lon, double course, double distance, double* lat_out,
                    double* lon_out) {
  const double dist = std::fabs(distance);
  const double crs = maths::fmod(std::fabs(course), 360.0);
  double lat2 = lat;
  double lon2 = lon;
  if (dist == 0) {
    // stays at the start
  } else if (crs == 0 || crs == 180) {
    // Due north or south along the meridian; past a pole the way leads down the meridian on the
    // other side of the earth.
    const double x = wrap180(crs == 0 ? lat + dist / 60 : lat - dist / 60);
    if (x > 90) {
      lat2 = 180 - x;
      lon2 = wrap180(lon + 180);
    } else if (x < -90) {
      lat2 = -180 - x;
      lon2 = wrap180(lon + 180);
    } else {
      lat2 = x;
    }
  } else {
    // The destination in the start's own frame: up (the sine of its latitude), along the
    // start's meridian towards the pole, and east. The longitude step comes from the last two
    // whole, so it stays right beyond a quarter turn of longitude.
    const double phi = lat / DEG;
    const double c = crs / DEG;
    const double delta = dist / NMR;
    const double up =
        maths::sin(phi) * maths::cos(delta) + maths::cos(phi) * maths::sin(delta) * maths::cos(c);
    if (up >= 1) {
      lat2 = 90;
    } else if (up <= -1) {
      lat2 = -90;
    } else {
      const double north =
          maths::cos(phi) * maths::cos(delta) - maths::sin(phi) * maths::sin(delta) * maths::cos(c);
      const double east = maths::sin(c) * maths::sin(delta);
      lat2 = DEG * maths::atan2(up, maths::hypot(north, east));
      lon2 = wrap180(lon + DEG * maths::atan2(east, north));
    }
  }
  *lat_out = lat2;
  *lon_out = lon2;
}

int gc_course_intersection(double lat1, double lon1, double course1, double lat2, double lon2,
                           double course2, double* lat_out, double* lon_out) {
  double crs12 = 0;
  double crs21 = 0;
  const double d12 = gc_distance_course(lat2, lon2, lat1, lon1, &crs12);
  gc_distance_course(lat1, lon1, lat2, lon2, &crs21);
  const double c1 = wrap360(course1);
  const double c2 = wrap360(course2);
  const double a1 = wrap180(c1 - crs12) / DEG;
  const double a2 = wrap180(crs21 - c2) / DEG;
  const double sines = maths::sin(a1) * maths::sin(a2);
  if (std::fabs(sines) < TINY || d12 < TINY) {
    if (std::fabs(maths::sin(a2)) >= TINY) {
      copy_point(lat2, lon2, lat_out, lon_out);
    } else {
      copy_point(lat1, lon1, lat_out, lon_out);
    }
    return 1;
  }
  // The triangle of the two points and the crossing ahead on course 1. When the courses turn
  // away from each other that crossing lies behind point 2, so the triangle's angle at point 2
  // is the supplement of a2.
  const double side = sines > 0 ? 1 : -1;
  const double delta = d12 / NMR;
  const double cos_at2 = side * maths::cos(a2);
  const double cos_at3 = -maths::cos(a1) * cos_at2 + std::fabs(sines) * maths::cos(delta);
  if (cos_at3 >= 1) {
    copy_point(lat1, lon1, lat_out, lon_out);
    return 1;
  }
  const double d13 =
      NMR * maths::atan2(maths::sin(delta) * std::fabs(sines), cos_at2 + maths::cos(a1) * cos_at3);
  gc_destination(lat1, lon1, c1, d13, lat_out, lon_out);
  return 1;
}

void order_by_distance(double lat_a, double lon_a, double lat_b, double lon_b, double lat_r,
                       double lon_r, double* lat_first, double* lon_first, double* lat_second,
                       double* lon_second) {
  double course = 0;
  const double da = gc_distance_course(lat_r, lon_r, lat_a, lon_a, &course);
  const double db = gc_distance_course(lat_r, lon_r, lat_b, lon_b, &course);
  if (da < db) {
    copy_point(lat_a, lon_a, lat_first, lon_first);
    copy_point(lat_b, lon_b, lat_second, lon_second);
  } else {
    copy_point(lat_b, lon_b, lat_first, lon_first);
    copy_point(lat_a, lon_a, lat_second, lon_second);
  }
}

int gc_course_circle_intersection(double lat, double lon, double course, double lat_centre,
                                  double lon_centre, double radius, double* lat1_out,
                                  double* lon1_out, double* lat2_out, double* lon2_out) {
  const double r = std::fabs(radius);
  const double c = wrap360(course);
  double crs_pc = 0;
  const double d = gc_distance_course(lat_centre, lon_centre, lat, lon, &crs_pc);
  if (d < TINY) {
    gc_destination(lat, lon, c, r, lat1_out, lon1_out);
    copy_point(*lat1_out, *lon1_out, lat2_out, lon2_out);
    return 1;
  }
  const double a = wrap180(c - crs_pc) / DEG;
  const double delta = d / NMR;
  const double rho = r / NMR;
  if (maths::sin(rho) < std::fabs(maths::sin(a)) * maths::sin(delta) || r < TINY) return 0;
  // Along the course: the foot of the perpendicular from the centre, and the half chord either
  // side of it where the great circle runs at the radius from the centre.
  const double foot = DEG * maths::atan2(maths::sin(delta) * maths::cos(a), maths::cos(delta));
  const double across = maths::sin(delta) * maths::sin(a);
  const double half =
      DEG * maths::atan2(maths::sqrt(std::fmax(0.0, squared(maths::sin(rho)) - squared(across))),
                         maths::cos(rho));
  double near = wrap180(foot - half);
  double far = wrap180(foot + half);
  if (far < near) {
    const double swap = near;
    near = far;
    far = swap;
  }
  const int ahead = (near >= 0) + (far >= 0);
  if (ahead == 0) return 0;
  const double first = ahead == 2 ? near : far;
  const double second = ahead == 2 ? far : near;
  along_course(lat, lon, c, first / DEG * NMR, lat1_out, lon1_out);
  along_course(lat, lon, c, second / DEG * NMR, lat2_out, lon2_out);
  return ahead;
}

int gc_circle_intersection(double lat_centre1, double lon_centre1, double radius1,
                           double lat_centre2, double lon_centre2, double radius2, double lat_ref,
                           double lon_ref, double* lat1_out, double* lon1_out, double* lat2_out,
                           double* lon2_out) {
  double crs12 = 0;
  const double d = gc_distance_course(lat_centre2, lon_centre2, lat_centre1, lon_centre1, &crs12);
  if (radius1 < TINY || radius2 < TINY) return 0;
  // The triangle of the centres and a crossing, by how far each of its inequalities holds: the
  // circles overlap, neither holds the other, and they do not reach round the back of the earth.
  // Within the rounding of the centres' distance a gap of 0 means the circles touch.
  const double gaps[4] = {radius1 + radius2 - d, d + radius2 - radius1, d + radius1 - radius2,
                          2 * ANTIPODE - radius1 - radius2 - d};
  double half_sines[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (gaps[i] < -TOUCHING) return 0;
    half_sines[i] = gaps[i] <= TOUCHING ? 0 : maths::sin(gaps[i] / 2 / NMR);
  }
  // The half-angle formula for the angle at centre 1; a gap of 0 gives 0 or 180 exactly.
  const double a = 2 * DEG *
                   maths::atan2(maths::sqrt(half_sines[0] * half_sines[1]),
                                maths::sqrt(half_sines[3] * half_sines[2]));
  if (std::fabs(maths::sin(a / DEG)) < TINY) {
    gc_destination(lat_centre1, lon_centre1, wrap360(crs12 + a), radius1, lat1_out, lon1_out);
    copy_point(*lat1_out, *lon1_out, lat2_out, lon2_out);
    return 1;
  }
  double lat_a = 0, lon_a = 0, lat_b = 0, lon_b = 0;
  gc_destination(lat_centre1, lon_centre1, wrap360(crs12 + a), radius1, &lat_a, &lon_a);
  gc_destination(lat_centre1, lon_centre1, wrap360(crs12 - a), radius1, &lat_b, &lon_b);
  order_by_distance(lat_a, lon_a, lat_b, lon_b, lat_ref, lon_ref, lat1_out, lon1_out, lat2_out,
                    lon2_out);
  return 2;
}

void gc_foot_on_course(double lat, double lon, double course, double lat_c, double lon_c,
                       double* lat_out, double* lon_out) {
  const double c = wrap360(course);
  double crs_pc = 0;
  const double d = gc_distance_course(lat_c, lon_c, lat, lon, &crs_pc);
  const double a = wrap180(c - crs_pc) / DEG;
  // The nearer of the two feet (a great circle has two, half a circle apart), ahead or behind.
  const double along = NMR * maths::atan2(maths::sin(d / NMR) * maths::cos(a), maths::cos(d / NMR));
  along_course(lat, lon, c, along, lat_out, lon_out);
}

void gc_foot_on_track(double lat1, double lon1, double lat2, double lon2, double lat_c,
                      double lon_c, double* lat_out, double* lon_out) {
  double crs12 = 0;
  gc_distance_course(lat2, lon2, lat1, lon1, &crs12);
  gc_foot_on_course(lat1, lon1, crs12, lat_c, lon_c, lat_out, lon_out);
}

int gc_meridian_crossing(double lat1, double lon1, double lat2, double lon2, double lon,
                         double* lat_out) {
  const double a_deg = wrap180(lon - lon1);
  const double b_deg = wrap180(lon2 - lon);
  if (a_deg * b_deg <= 0) return 0;
  double crs = 0;
  gc_distance_course(lat2, lon2, lat1, lon1, &crs);
  crs /= DEG;
  const double a = a_deg / DEG;
  // The triangle of point 1, the pole and the crossing: k is the cosine of its angle at the
  // crossing, q the sine of the crossing's latitude.
  const double k =
      -maths::cos(crs) * maths::cos(a) + maths::sin(crs) * maths::sin(a) * maths::sin(lat1 / DEG);
  if (std::fabs(k) > NEAR_ONE) return 0;
  double x = maths::acos(k);
  if (a_deg < 0) x = -x;
  const double s = maths::sin(a) * maths::sin(x);
  if (std::fabs(s) < TINY) return 0;
  const double q = (maths::cos(crs) + maths::cos(x) * maths::cos(a)) / s;
  if (std::fabs(q) > NEAR_ONE) return 0;
  *lat_out = DEG * maths::asin(q);
  return 1;
}

int gc_parallel_crossings(double lat1, double lon1, double lat2, double lon2, double lat,
                          double* lon1_out, double* lon2_out) {
  const double l12_deg = wrap180(lon1 - lon2);
  const double l12 = l12_deg / DEG;
  const double f1 = lat1 / DEG;
  const double f2 = lat2 / DEG;
  const double f3 = lat / DEG;
  const double a = maths::sin(f1) * maths::cos(f2) * maths::cos(f3) * maths::sin(l12);
  const double b = maths::sin(f1) * maths::cos(f2) * maths::cos(f3) * maths::cos(l12) -
                   maths::cos(f1) * maths::sin(f2) * maths::cos(f3);
  const double c = maths::cos(f1) * maths::cos(f2) * maths::sin(f3) * maths::sin(l12);
  const double reach = maths::sqrt(a * a + b * b);
  // A parallel further from the equator than the great circle goes, on either side; coincident
  // points give no great circle at all.
  if (reach < std::fabs(c) || reach == 0) return 0;
  const double lon0 = DEG * maths::atan2(b, a);
  const double delta = DEG * maths::acos(c / reach);
  const double x1 = wrap180(lon1 + delta + lon0);
  const double x2 = wrap180(lon1 - delta + lon0);
  const double e1 = wrap180(lon1 - x1);
  const double e2 = wrap180(lon1 - x2);
  const bool towards1 = e1 * l12_deg > 0;
  const bool towards2 = e2 * l12_deg > 0;
  const bool away1 = e1 * l12_deg < 0;
  const bool away2 = e2 * l12_deg < 0;
  if (away1 && away2) return 0;
  if (towards1 && away2) {
    *lon1_out = x1;
    *lon2_out = x1;
    return 1;
  }
  if (away1 && towards2) {
    *lon1_out = x2;
    *lon2_out = x2;
    return 1;
  }
  const bool first1 = std::fabs(e2) > std::fabs(e1);
  *lon1_out = first1 ? x1 : x2;
  *lon2_out = first1 ? x2 : x1;
  return 2;
}

int gc_segment_parallel_crossing(double lat1, double lon1, double lat2, double lon2, double lat,
                                 double* lon_out) {
  double x1 = 0;
  double x2 = 0;
  if (gc_parallel_crossings(lat1, lon1, lat2, lon2, lat, &x1, &x2) == 0) return 0;
  double course = 0;
  const double leg = gc_distance_course(lat2, lon2, lat1, lon1, &course);
  // A crossing lies on the leg when going by it makes the way from point 1 to point 2 no longer.
  auto on_leg = [&](double x) {
    const double via = gc_distance_course(lat, x, lat1, lon1, &course) +
                       gc_distance_course(lat2, lon2, lat, x, &course);
    return via - leg <= SEGMENT_TOLERANCE;
  };
  if (on_leg(x1)) {
    *lon_out = x1;
    return 1;
  }
  if (on_leg(x2)) {
    *lon_out = x2;
    return 1;
  }
  return 0;
}

double equation_of_time(double day) {
  return 7.3 * maths::sin(((day - 3) / 365 * 360) / DEG) -
         9.8 * maths::sin(((day - 80) / 365 * 720) / DEG);
}

double sun_elevation(double utc, double day, double lat, double lon) {
  const double solar_time = utc + lon * 24 / 360 - equation_of_time(day) / 60;
  const double declination = 23.5 * maths::sin(((day - 80) / 365 * 360) / DEG);
  const double e = maths::cos((solar_time / 24 * 360) / DEG) * (std::fabs(lat) - 90);
  return lat < 0 ? e - declination : e + declination;
}

}  // namespace gauge::geometry
