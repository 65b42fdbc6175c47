// The radios' shared state; see radio_state.h.
#include "zandrel_instr/radio_state.h"

namespace zandrel {

FrequencyRadio com1;
FrequencyRadio com2;
FrequencyRadio nav1;
FrequencyRadio nav2;
AdfRadio adf;
Transponder transponder;

}  // namespace zandrel
