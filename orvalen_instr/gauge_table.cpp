// The gauge table of Orvalen_Instr: the one place that fixes the export order.
#include "frame/declare.h"
#include "orvalen_instr/gauges.h"

namespace {

void FSAPI module_start() {}
void FSAPI module_end() {}

}  // namespace

// The count must match the list below; the compiler checks it.
using OrvalenLinkage = gauge::GaugesLinkageOf<9>;

extern "C" {

GAUGE_EXPORT gauge::ImportTable ImportTable = {{gauge::IMPORT_TABLE_HOST, nullptr}, {0, nullptr}};

GAUGE_EXPORT extern const OrvalenLinkage Linkage;
constinit const OrvalenLinkage Linkage = gauge::declare::linkage(
    module_start, module_end,  //
    orvalen::altimeter, orvalen::attitude, orvalen::turn_coordinator, orvalen::vertical_speed,
    orvalen::gyro_compass, orvalen::airspeed, orvalen::attitude_with_cage, orvalen::waltham_clock,
    orvalen::whiskey_compass);
}
