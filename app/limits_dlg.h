#pragma once

struct LimitSettings;
class QWidget;

// Setup > Limits...: limits on or off, the beep, and a low and a high limit for each function
// in its unit. OK checks every row and, at the first fault, says what is wrong below the rows
// and keeps the dialog open on that field. True with the fields taken at OK.
bool RunLimitsDialog(QWidget* parent, LimitSettings& settings);
