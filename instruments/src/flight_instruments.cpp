#include "instruments/flight_instruments.h"

namespace instruments {

double FSAPI barometric_window(gauge::ELEMENT_SPRITE* disc) {
  double setting = disc->rotation.var.value;
  if (!(setting > 27.9)) setting = 27.9;
  if (setting >= 31.5) setting = 31.5;
  return setting - 29.9;
}

// Written so that an undefined pitch rests the card on a stop.
double FSAPI pitch_limit(gauge::ELEMENT_SPRITE* card) {
  const double pitch = card->y.var.value;
  if (pitch > 40) return 40;
  if (pitch >= -40) return pitch;
  return -40;
}

double FSAPI turn_rate(gauge::ELEMENT_NEEDLE* aircraft) {
  return aircraft->source.value * 0.00390625;
}

double FSAPI ball_lift(gauge::ELEMENT_SLIDER* ball) {
  return ball->y.var.value * ball->y.var.value;
}

}  // namespace instruments
