#pragma once

#include "core/kelo_core.h"
#include "widgets/gdi_font.h"

// The view's fonts, all "Courier New", as the panel asks for them: height, width, escapement,
// weight and character set.
GdiFont MakeViewFont(KeloFont font);
