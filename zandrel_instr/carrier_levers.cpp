// The carrier aircraft's levers: landing gear, flaps, tail hook, wing folding and the tail
// wheel lock, and the combined gear, hook and flaps quadrant. A lever that the module sets on a
// click holds that position until what it commands has started to move, so that the update
// right after a click cannot put it back, and a second click the same way cannot send the
// toggle again and reverse the command.
#include "frame/declare.h"
#include "frame/host_calls.h"
#include "frame/host_values.h"
#include "zandrel_instr/gauges.h"

namespace zandrel {

using namespace gauge;
using namespace gauge::declare;

namespace {

constexpr std::uint32_t GEAR_UP = 66079;
constexpr std::uint32_t GEAR_DOWN = 66080;
constexpr std::uint32_t TOGGLE_TAIL_HOOK = 66391;
constexpr std::uint32_t FLAPS_UP_ONE = 65759;
constexpr std::uint32_t FLAPS_DOWN_ONE = 65758;

// A lever that slides only up and down its slot.
constexpr ELEMENT_SLIDER vertical_slider(std::int32_t bitmap, PIXPOINT position,
                                         std::uint32_t position_token, double scale,
                                         SliderCallback callback) {
  return {
      .header = layer(ElementKind::slider, bitmap, position, FLAGS_PLAIN),
      .x = {no_token, 1},
      .x_callback = nullptr,
      .y = {token(position_token), scale},
      .y_callback = callback,
  };
}

// A hook lever the module holds itself: it shows down once the hook is lowered and up once it
// is raised, and a click moves it at once. The hook has one toggle, so a click sends it only
// when the lever really moves, and the lever then keeps the click's position until the hook
// has left the end it was at.
struct HookLever {
  bool (*lowered)(double hook);
  bool (*raised)(double hook);
  int down = 0;
  bool awaiting_hook = false;

  int follow(double hook) {
    if (awaiting_hook && !(down == 1 ? raised(hook) : lowered(hook))) awaiting_hook = false;
    if (!awaiting_hook) {
      if (lowered(hook) && down == 0) down = 1;
      if (raised(hook) && down == 1) down = 0;
    }
    return down;
  }

  void move(int to) {
    if (down == to) return;
    trigger_key_event(TOGGLE_TAIL_HOOK);
    down = to;
    awaiting_hook = true;
  }
};

}  // namespace

// Landing gear lever: down from a gear handle of 16000 on.
namespace gear_parts {
double FSAPI lever(ELEMENT_ICON* icon) { return icon->source.value >= 16000 ? 1 : 0; }

constinit const ELEMENT_ICON handle = icon(3030, {51, 0}, FLAGS_PLAIN, token(331), lever, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3020, {0, 0}, FLAGS_PLAIN, elements<handle>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43824),
    host_tooltip(12593),
    click_event({51, 20, 28, 110}, CURSOR_DOWN_ARROW, LEFT_REPEAT, GEAR_UP),
    click_event({51, 130, 28, 110}, CURSOR_UP_ARROW, LEFT_REPEAT, GEAR_DOWN),
    end_area(),
    end_list(),
};
}  // namespace gear_parts

constinit const GAUGEHDR gear_lever =
    gauge_header("Gear_Lever", 40, elements<gear_parts::face>, gear_parts::mouse);

// Tail hook lever: the module's own lever, which follows the hook with some play (down past
// 0.7, up below 0.3), so that it does not flicker while the hook swings.
namespace tail_hook_parts {
HookLever lever_state{[](double hook) { return hook > 0.7; },
                      [](double hook) { return hook < 0.3; }};

double FSAPI lever(ELEMENT_ICON* icon) { return lever_state.follow(icon->source.value); }

template <int Down>
std::int32_t FSAPI move(MOUSE_CLICK*, std::uint32_t) {
  lever_state.move(Down);
  return 0;
}

constinit const ELEMENT_ICON handle = icon(3010, {0, 0}, FLAGS_PLAIN, token(869), lever, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(3000, {0, 0}, FLAGS_PLAIN, elements<handle>);
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    click_callback({12, 0, 32, 60}, CURSOR_UP_ARROW, LEFT_REPEAT, move<0>),
    click_callback({12, 60, 32, 60}, CURSOR_DOWN_ARROW, LEFT_REPEAT, move<1>),
    end_area(),
    end_list(),
};
}  // namespace tail_hook_parts

constinit const GAUGEHDR tail_hook_lever =
    gauge_header("Tail_Hook_Lever", 40, elements<tail_hook_parts::face>, tail_hook_parts::mouse);

// Flaps lever: the handle slides down its gate as the flaps handle runs from 0 to 16384, and
// the gate's notches are drawn where the handle stands at each flaps step. Between two steps
// the handle runs straight from one notch to the next.
namespace flaps_parts {
struct Notch {
  double flaps;  // the flaps handle position of the step
  double lever;  // where the lever stands for it, in flaps-handle units
};
constexpr Notch NOTCHES[] = {
    {0, 0}, {3277, 3823}, {6554, 6417}, {9831, 9011}, {13108, 12561}, {16384, 16384},
};

double FSAPI handle(ELEMENT_SLIDER* slider) {
  const double flaps = slider->y.var.value;
  if (!(flaps > 0)) return flaps * NOTCHES[1].lever / NOTCHES[1].flaps;
  for (std::size_t i = 1; i < std::size(NOTCHES); ++i) {
    const Notch& low = NOTCHES[i - 1];
    const Notch& high = NOTCHES[i];
    if (flaps <= high.flaps) {
      // One division last: a notch's own flaps position gives exactly the notch's lever.
      return (low.lever * (high.flaps - flaps) + high.lever * (flaps - low.flaps)) /
             (high.flaps - low.flaps);
    }
  }
  return flaps;
}

constinit const ELEMENT_SLIDER knob = vertical_slider(3300, {7, 3}, 328, 0.00732421875, handle);
constinit const ELEMENT_STATIC_IMAGE gate = static_image(3290, {0, 0}, FLAGS_PLAIN, elements<knob>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43901),
    click_event({7, 3, 61, 100}, CURSOR_DOWN_ARROW, LEFT, FLAPS_UP_ONE),
    click_event({7, 103, 61, 100}, CURSOR_UP_ARROW, LEFT, FLAPS_DOWN_ONE),
    end_area(),
    end_list(),
};
}  // namespace flaps_parts

constinit const GAUGEHDR flaps_lever =
    gauge_header("Flaps_Lever", 90, elements<flaps_parts::gate>, flaps_parts::mouse);

// The gear, hook and flaps levers side by side. The flaps lever steps through six notches at
// once on a click and settles on the notch the flaps reach; the other two follow the gear
// handle and the hook.
namespace gear_hook_flaps_parts {
int flaps_notch = 0;

double FSAPI gear(ELEMENT_ICON* icon) { return icon->source.value > 16000 ? 1 : 0; }
// The hook's lever shows down from 0.2 and holds a click as the tail hook lever does.
HookLever hook_state{[](double hook) { return hook >= 0.2; },
                     [](double hook) { return hook < 0.2; }};
double FSAPI hook(ELEMENT_ICON* icon) { return hook_state.follow(icon->source.value); }

template <int Down>
std::int32_t FSAPI move_hook(MOUSE_CLICK*, std::uint32_t) {
  hook_state.move(Down);
  return 0;
}

// Each notch of the flaps handle, with a little room either side; in between, the notch stays.
double FSAPI flaps(ELEMENT_ICON* icon) {
  const double handle = icon->source.value;
  if (handle <= 100) {
    flaps_notch = 0;
  } else if (handle >= 3250 && handle <= 3300) {
    flaps_notch = 1;
  } else if (handle >= 6500 && handle <= 6600) {
    flaps_notch = 2;
  } else if (handle >= 9780 && handle <= 9880) {
    flaps_notch = 3;
  } else if (handle >= 13050 && handle <= 13150) {
    flaps_notch = 4;
  } else if (handle > 16300) {
    flaps_notch = 5;
  }
  return flaps_notch;
}

std::int32_t FSAPI flaps_up(MOUSE_CLICK*, std::uint32_t) {
  if (flaps_notch > 0) {
    --flaps_notch;
    trigger_key_event(FLAPS_UP_ONE);
  }
  return 0;
}

std::int32_t FSAPI flaps_down(MOUSE_CLICK*, std::uint32_t) {
  if (flaps_notch < 5) {
    ++flaps_notch;
    trigger_key_event(FLAPS_DOWN_ONE);
  }
  return 0;
}

constinit const ELEMENT_ICON flaps_lever = icon(2010, {0, 0}, FLAGS_PLAIN, token(328), flaps, 6);
constinit const ELEMENT_ICON hook_lever =
    icon(2020, {69, 0}, FLAGS_PLAIN, token(869), hook, 2, elements<flaps_lever>);
constinit const ELEMENT_ICON gear_lever =
    icon(2030, {130, 0}, FLAGS_PLAIN, token(331), gear, 2, elements<hook_lever>);
constinit const ELEMENT_STATIC_IMAGE panel =
    static_image(2000, {0, 0}, FLAGS_PLAIN, elements<gear_lever>);
constexpr MOUSERECT mouse[] = {
    gauge_area(43824),
    click_event({130, 0, 50, 120}, CURSOR_UP_ARROW, LEFT, GEAR_UP),
    click_event({130, 120, 50, 120}, CURSOR_DOWN_ARROW, LEFT, GEAR_DOWN),
    click_callback({69, 0, 50, 120}, CURSOR_UP_ARROW, LEFT, move_hook<0>),
    click_callback({69, 120, 50, 120}, CURSOR_DOWN_ARROW, LEFT, move_hook<1>),
    area({0, 0, 66, 240}, 43813),
    click_callback({0, 0, 66, 120}, CURSOR_UP_ARROW, LEFT, flaps_up),
    click_callback({0, 120, 66, 120}, CURSOR_DOWN_ARROW, LEFT, flaps_down),
    end_area(),
    end_area(),
    end_list(),
};
}  // namespace gear_hook_flaps_parts

constinit const GAUGEHDR gear_hook_flaps_levers =
    gauge_header("Gear_Hook_Flaps_Levers", 100, elements<gear_hook_flaps_parts::panel>,
                 gear_hook_flaps_parts::mouse);

// Wing folding: the lever up folds the wings, down spreads them. Its command is the module's;
// the wings confirm it at their ends.
namespace wing_folding_parts {
constexpr std::uint32_t TOGGLE_WING_FOLDING = 66390;

int fold_command = 0;         // 1: folded commanded
int fold_shown = 0;           // the state the wings last confirmed
bool awaiting_wings = false;  // a click's command, until the wings leave the end they were at

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t) {
  if (service != SERVICE_PRE_INSTALL) return;
  fold_command = looked_up(866) >= 0.95 && looked_up(867) >= 0.95 ? 1 : 0;
  fold_shown = fold_command;
  awaiting_wings = false;
}

double FSAPI lever(ELEMENT_ICON*) {
  const double left = looked_up(866);
  const double right = looked_up(867);
  const bool spread = left <= 0.02 && right <= 0.02;
  const bool folded = left >= 0.98 && right >= 0.98;
  if (awaiting_wings && !(fold_command == 1 ? spread : folded)) awaiting_wings = false;
  double shown = fold_shown != fold_command ? fold_command : 0;
  if (!awaiting_wings) {
    if (spread) {
      fold_command = fold_shown = 0;
      shown = 0;
    }
    if (folded) {
      fold_command = fold_shown = 1;
      shown = 1;
    }
  }
  return shown;
}

template <int Fold>
std::int32_t FSAPI command(MOUSE_CLICK*, std::uint32_t) {
  if (fold_command == Fold) return 0;
  trigger_key_event(TOGGLE_WING_FOLDING);
  fold_command = Fold;
  awaiting_wings = true;
  return 0;
}

constinit const ELEMENT_ICON handle = icon(4010, {0, 0}, FLAGS_PLAIN, token(866), lever, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(4000, {0, 0}, FLAGS_PLAIN, elements<handle>);
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    click_callback({0, 0, 70, 49}, CURSOR_UP_ARROW, LEFT_REPEAT, command<1>),
    click_callback({0, 49, 70, 49}, CURSOR_DOWN_ARROW, LEFT_REPEAT, command<0>),
    end_area(),
    end_list(),
};
}  // namespace wing_folding_parts

constinit const GAUGEHDR wing_folding =
    gauge_header("Wing_Folding", 40, elements<wing_folding_parts::face>, wing_folding_parts::mouse,
                 wing_folding_parts::callback);

// Tail wheel lock: the simulator reports the lock as a simulator variable, read before every
// update; a click's change holds until then.
namespace tail_wheel_lock_parts {
constexpr std::uint32_t TOGGLE_TAIL_WHEEL_LOCK = 66541;
constexpr std::uint32_t TAIL_WHEEL_LOCK_ON = 119;

std::int32_t bool_unit = 0;
double locked = 0;

void FSAPI callback(GAUGEHDR*, std::int32_t service, std::uintptr_t) {
  if (service == SERVICE_CONNECT_WINDOW) bool_unit = get_units_enum("bool");
  if (service == SERVICE_PRE_UPDATE) locked = aircraft_varget(TAIL_WHEEL_LOCK_ON, bool_unit, 0);
}

double FSAPI lever(ELEMENT_ICON*) { return locked; }

template <int Lock>
std::int32_t FSAPI move(MOUSE_CLICK*, std::uint32_t) {
  if (locked != 1 - Lock) return 0;
  trigger_key_event(TOGGLE_TAIL_WHEEL_LOCK);
  locked = Lock;
  return 0;
}

constinit const ELEMENT_ICON handle = icon(4030, {0, 0}, FLAGS_PLAIN, no_token, lever, 2);
constinit const ELEMENT_STATIC_IMAGE face =
    static_image(4020, {0, 0}, FLAGS_PLAIN, elements<handle>);
constexpr MOUSERECT mouse[] = {
    gauge_area(),
    host_tooltip(12885),
    click_callback({0, 0, 40, 80}, CURSOR_UP_ARROW, LEFT_REPEAT, move<0>),
    click_callback({0, 80, 40, 80}, CURSOR_DOWN_ARROW, LEFT_REPEAT, move<1>),
    end_area(),
    end_list(),
};
}  // namespace tail_wheel_lock_parts

constinit const GAUGEHDR tail_wheel_lock =
    gauge_header("Tail_Wheel_Lock", 40, elements<tail_wheel_lock_parts::face>,
                 tail_wheel_lock_parts::mouse, tail_wheel_lock_parts::callback);

}  // namespace zandrel
