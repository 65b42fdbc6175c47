// A gauge's click: its own sound device and buffer, set up at install and released at kill.
#pragma once

#include "sound/click.h"

namespace orvalen {

using sound::ClickSound;

}  // namespace orvalen
