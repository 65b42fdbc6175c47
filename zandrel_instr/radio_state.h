// The radios' main and ident switches and what their faceplates last read of the host. The
// switches live in the module, not in the host: every faceplate of a radio reads and throws the
// same switches, and the ADF and VOR1 indicators read those of the ADF and the first NAV
// receiver and switch them off when they are installed. At load every switch stands on; the
// first install of any gauge of a radio switches it off.
#pragma once

namespace zandrel {

// A COM or NAV set: `Old_COM` and `Old_COM1` are the first COM, `Old_NAV` and `Old_NAV1` the
// first NAV; the second sets have one faceplate each.
struct FrequencyRadio {
  bool main_switch = true;
  bool ident_switch = true;  // NAV sets only: the station identifier audio wanted
  double mhz = 0;            // as last read: 118 for 118.50
  double hundredths = 0;     // 50 for 118.50
};

struct AdfRadio {
  bool main_switch = true;
  bool ident_switch = true;
  double frequency = 0;  // whole kHz, 0 to 1999
};

struct Transponder {
  bool main_switch = true;
  double code = 0;  // the code's digits as a decimal number: 1200 for code 1200
};

extern FrequencyRadio com1;
extern FrequencyRadio com2;
extern FrequencyRadio nav1;
extern FrequencyRadio nav2;
extern AdfRadio adf;
extern Transponder transponder;

}  // namespace zandrel
