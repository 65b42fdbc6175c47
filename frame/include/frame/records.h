// The records a gauge module and its host share.
//
// Record names are the host's; field names and layouts are ours. A module declares its records
// as const static data linked by pointers. The host never writes to them: for every placed gauge
// it makes its own copy of the header, the element tree and the mouse list, and every host-side
// field below (current image flags, bitmap id, string buffer, font, colours, parameter string,
// user-data word) lives in that copy. Callbacks always receive the copy.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define FSAPI __stdcall
#else
#define FSAPI
#endif

namespace gauge {

// Image-flag bits of an element.
enum ImageFlag : std::uint32_t {
  IMAGE_TRANSPARENT = 0x1,
  IMAGE_ERASE = 0x2,
  IMAGE_BRIGHT = 0x4,
  IMAGE_HOST_OPTION = 0x80,
  IMAGE_LIT = 0x4000,
  IMAGE_HIDDEN = 0x40000000,
  IMAGE_HIGH_BIT = 0x80000000,
};

// Mouse cursors.
enum Cursor : std::int32_t {
  CURSOR_NONE = -1,
  CURSOR_UP_ARROW = 1,
  CURSOR_DOWN_ARROW = 2,
  CURSOR_HAND = 5,
};

// Click flags of a mouse rectangle, and the flags a mouse callback receives.
enum ClickFlag : std::uint32_t {
  CLICK_LEFT = 0x20000000,
  CLICK_RIGHT = 0x80000000,
  CLICK_REPEAT = 0x00200000,
  CLICK_LEFT_DRAG = 0x00800000,
};

// Kinds of mouse records.
enum MouseKind : std::uint32_t {
  MOUSE_END_LIST = 0,
  MOUSE_PARENT = 1,
  MOUSE_CHILD = 2,
  MOUSE_END_PARENT = 3,
  MOUSE_TOOLTIP = 4,
};

// Services of the gauge callback that the modules act on.
enum Service : std::int32_t {
  SERVICE_PRE_INSTALL = 2,
  SERVICE_PRE_UPDATE = 6,
  SERVICE_PRE_DRAW = 10,
  SERVICE_PRE_KILL = 12,
  SERVICE_CONNECT_WINDOW = 14,
};

// Failure actions; what each one does to an element is the host's (action 3: not drawn).
enum FailureAction : std::uint32_t {
  FAIL_ACTION_NONE = 0,
  FAIL_ACTION_FREEZE = 1,
  FAIL_ACTION_ZERO = 2,
  FAIL_ACTION_NO_DRAW = 3,
};

inline constexpr std::uint32_t MODULE_ID = 0x13;
inline constexpr std::uint32_t MODULE_VERSION = 0x900;
inline constexpr std::uint32_t HEADER_VERSION = 800;
inline constexpr std::uint32_t IMPORT_TABLE_HOST = 0x0F;

enum class ElementKind : std::uint32_t {
  static_image = 1,
  needle,
  string,
  slider,
  icon,
  moving_image,
  sprite,
};

struct PIXPOINT {
  std::int32_t x;
  std::int32_t y;
};

struct PIXRECT {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
};

// One host variable: the host fills `value`, and `bits` with the same value as an unsigned
// 32-bit integer (radio BCD is read from there).
struct MODULE_VAR {
  std::uint32_t token;
  double value;
  std::uint32_t bits;
};

struct FAILURE_RECORD {
  std::uint32_t kind;  // 0 ends the list
  std::uint32_t action;
};

struct NONLINEARITY {
  PIXPOINT point;
  double value;
};

struct GAUGEHDR;

struct ELEMENT_HEADER {
  ElementKind kind;
  std::int32_t bitmap_id;  // -1: no picture (string elements)
  PIXPOINT position;       // pixels of the gauge's root picture, whatever the depth
  std::uint32_t image_flags;
  const FAILURE_RECORD* failures;         // ended by kind 0, or null
  const ELEMENT_HEADER* const* children;  // ended by null, or null
};

struct ELEMENT_STATIC_IMAGE;
struct ELEMENT_NEEDLE;
struct ELEMENT_STRING;
struct ELEMENT_SLIDER;
struct ELEMENT_ICON;
struct ELEMENT_MOVING_IMAGE;
struct ELEMENT_SPRITE;

using NeedleCallback = double(FSAPI*)(ELEMENT_NEEDLE*);
using StringCallback = double(FSAPI*)(ELEMENT_STRING*);
using SliderCallback = double(FSAPI*)(ELEMENT_SLIDER*);
using IconCallback = double(FSAPI*)(ELEMENT_ICON*);
using MovingImageCallback = double(FSAPI*)(ELEMENT_MOVING_IMAGE*);
using SpriteCallback = double(FSAPI*)(ELEMENT_SPRITE*);

struct ELEMENT_STATIC_IMAGE {
  ELEMENT_HEADER header;
};

struct ELEMENT_NEEDLE {
  ELEMENT_HEADER header;
  MODULE_VAR source;
  NeedleCallback callback;
  PIXPOINT pivot;  // the point of the needle picture that sits on the position
  const NONLINEARITY* table;
  std::uint32_t table_size;
};

inline constexpr std::size_t FONT_NAME_SIZE = 32;

struct ELEMENT_STRING {
  ELEMENT_HEADER header;
  MODULE_VAR sources[3];
  StringCallback callback;
  PIXRECT box;  // x, y unused: the element's position places it; width and height size it
  std::uint32_t text_colour;  // red + 256 * green + 65536 * blue
  std::uint32_t background_colour;
  std::uint32_t highlight_colour;
  char font_name[FONT_NAME_SIZE];
  std::int32_t font_weight;
  std::uint32_t character_set;
  std::int32_t font_size;
  std::uint32_t text_flags;
  // Host-side: the text buffer of the placed copy and its size in bytes, terminator included.
  char* text;
  std::uint32_t text_capacity;
};

struct SOURCE_SCALED {
  MODULE_VAR var;
  double scale;
};

struct ELEMENT_SLIDER {
  ELEMENT_HEADER header;
  SOURCE_SCALED x;
  SliderCallback x_callback;
  SOURCE_SCALED y;
  SliderCallback y_callback;
};

struct ELEMENT_ICON {
  ELEMENT_HEADER header;
  MODULE_VAR source;
  IconCallback callback;
  std::uint32_t image_count;  // pictures bitmap_id .. bitmap_id + image_count - 1
  double scale;
};

struct SOURCE_RANGE {
  MODULE_VAR var;
  double minimum;
  double maximum;
};

struct ELEMENT_MOVING_IMAGE {
  ELEMENT_HEADER header;
  SOURCE_RANGE x;
  MovingImageCallback x_callback;
  SOURCE_RANGE y;
  MovingImageCallback y_callback;
  // The window through which the strip is seen, at the element's position. A source at its
  // minimum puts the strip's near edge at the window's; at its maximum, the far edge.
  PIXPOINT window;
};

struct ELEMENT_SPRITE {
  ELEMENT_HEADER header;
  SOURCE_SCALED x;
  SpriteCallback x_callback;
  SOURCE_SCALED y;
  SpriteCallback y_callback;
  SOURCE_SCALED rotation;  // degrees, anticlockwise on the panel
  SpriteCallback rotation_callback;
  PIXPOINT texture_center;  // gauge pixel about which the texture's centre turns
  float texture_scale_x;
  float texture_scale_y;
  // The window through which the texture is seen, at the element's position; {0, 0} shows it
  // wherever it falls on the gauge.
  PIXPOINT window;
};

// What a mouse callback receives: the point relative to its rectangle, then the gauge.
struct MOUSE_CLICK {
  PIXPOINT point;
  GAUGEHDR* gauge;
};

using MouseCallback = std::int32_t(FSAPI*)(MOUSE_CLICK* click, std::uint32_t flags);

// Tooltip-argument callbacks receive six argument words that the modules do not read.
using TooltipNumberCallback = double(FSAPI*)(double number, std::uint32_t id, const char* text,
                                             MODULE_VAR* var, GAUGEHDR* gauge);
using TooltipTextCallback = const char*(FSAPI*)(double number, std::uint32_t id, const char* text,
                                                MODULE_VAR* var, GAUGEHDR* gauge);

struct MOUSE_TOOLTIP_ARG {
  TooltipNumberCallback number;  // exactly one of the two is set
  TooltipTextCallback text;
};

struct MOUSERECT {
  MouseKind kind;
  PIXRECT box;  // relative to the enclosing parent; a parent box of zeros covers the gauge
  std::int32_t cursor;
  std::uint32_t help_id;
  std::uint32_t click_flags;
  std::uint32_t event_id;  // sent with value 0 on a click, or 0
  MouseCallback callback;
  // Tooltip records: a host tooltip number, or a text of the module's own with its arguments.
  std::uint32_t tooltip_id;
  const char* tooltip_text;
  const MOUSE_TOOLTIP_ARG* tooltip_args;
  std::uint32_t tooltip_arg_count;
};

using GaugeCallback = void(FSAPI*)(GAUGEHDR* gauge, std::int32_t service, std::uintptr_t extra);

struct GAUGEHDR {
  std::uint32_t version;
  const char* name;
  const ELEMENT_HEADER* const* elements;  // the one root element, then null
  std::uint32_t width_mm;
  std::uint32_t height_mm;  // 0: follows from the root picture's proportions
  const MOUSERECT* mouse_rects;
  GaugeCallback callback;
  std::uintptr_t user_data;
  // Host-side: the parameter string the panel author wrote for this placement, or null. It is
  // the placement's own writable copy: a gauge may shorten it in place.
  const char* parameters;
  const char* usage;
};

// The head of `Linkage`; a null-terminated list of gauge-header pointers follows it directly.
struct GAUGESLINKAGE {
  std::uint32_t module_id;
  void(FSAPI* module_init)();
  void(FSAPI* module_deinit)();
  std::uintptr_t reserved1;
  std::uintptr_t reserved2;
  std::uint32_t module_version;
};

template <std::size_t N>
struct GaugesLinkageOf {
  GAUGESLINKAGE head;
  const GAUGEHDR* gauges[N + 1];
};

inline const GAUGEHDR* const* linkage_gauges(const GAUGESLINKAGE* linkage) {
  return reinterpret_cast<const GAUGEHDR* const*>(reinterpret_cast<const unsigned char*>(linkage) +
                                                  sizeof(GAUGESLINKAGE));
}

struct IMPORT_ENTRY {
  std::uint32_t id;
  void* pointer;
};

// `ImportTable`: entry 0x0F receives the host's function table before any gauge runs.
struct ImportTable {
  IMPORT_ENTRY host;
  IMPORT_ENTRY end;
};

// The host's function table: pointer-sized entries, an operation at entry slot / 4.
inline constexpr std::size_t SLOT_PANEL_WINDOW_TOGGLE = 140;
inline constexpr std::size_t SLOT_TRIGGER_KEY_EVENT = 144;
inline constexpr std::size_t SLOT_LOOKUP_VAR = 160;
inline constexpr std::size_t SLOT_EXECUTE_CALCULATOR_CODE = 276;
inline constexpr std::size_t SLOT_GET_UNITS_ENUM = 292;
inline constexpr std::size_t SLOT_AIRCRAFT_VARGET = 300;
inline constexpr std::size_t HOST_TABLE_ENTRIES = SLOT_AIRCRAFT_VARGET / 4 + 1;

constexpr std::size_t slot_entry(std::size_t slot) { return slot / 4; }

using PanelWindowToggleFn = std::int32_t(FSAPI*)(std::uint32_t ident);
using TriggerKeyEventFn = std::int32_t(FSAPI*)(std::uint32_t event, std::uint32_t value);
using LookupVarFn = void(FSAPI*)(MODULE_VAR* var);
using ExecuteCalculatorCodeFn = std::int32_t(FSAPI*)(const char* code, double* number,
                                                     std::int32_t* integer, const char** text);
using GetUnitsEnumFn = std::int32_t(FSAPI*)(const char* unit);
using AircraftVargetFn = double(FSAPI*)(std::uint32_t variable, std::int32_t unit,
                                        std::uint32_t index);

}  // namespace gauge
