#pragma once

// The program's icon, a handheld meter, 32 x 32 in 16 colours (one of them transparent), as
// XPM text.
const char* const* AppIconXpm();
