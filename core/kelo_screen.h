#pragma once

#include "acquisition/limit_settings.h"
#include "acquisition/limits.h"
#include "acquisition/panel_change.h"
#include "charts/draw_primitives.h"

#include <string>
#include <string_view>

// What the measurement core tells its screen: the form's controls and the status panes by id,
// the graph area, the dialogs it runs and the commands that need them. Every hook does nothing
// by default, so a core without a screen (the headless logger, a test) runs as it is.
class CKeloScreen {
public:
    virtual ~CKeloScreen() = default;

    // False for a screen with no reading controls (a terminal): the tick then makes none of
    // the reading's texts for it.
    virtual bool ShowsReadings() const { return true; }
    // Texts are the program's 8-bit bytes; the widgets decode them.
    virtual void SetItemText(int /*id*/, std::string_view /*bytes*/) {}
    virtual std::string ItemText(int /*id*/) const { return {}; }
    virtual void ShowItem(int /*id*/, bool /*show*/) {}
    virtual void EnableItem(int /*id*/, bool /*enable*/) {}
    virtual void SetItemFont(int /*id*/, KeloFont /*font*/) {}
    virtual void SetStatusPaneText(int /*indicatorId*/, std::string_view /*text*/) {}
    // Repaints the whole view, background included; the repaint calls the core's OnDraw.
    virtual void InvalidateView() {}
    // Fills the graph area green inside a black outline.
    virtual void ClearGraphArea() {}
    // Replays drawing primitives into the graph area's 453 x 172 image.
    virtual void PaintGraphArea(const DrawList& /*primitives*/) {}
    // Runs the port dialog on nSelPort; true when it ended with OK.
    virtual bool RunCommPortDialog(int& /*nSelPort*/) { return false; }
    // Runs the sample range dialog on START and END; true when it ended with OK, both then
    // within their limits (0..500 and 1..500).
    virtual bool RunSampleRangeDialog(int& /*nStart*/, int& /*nEnd*/) { return false; }
    // The empty log's "Data not exist !".
    virtual void ShowNoDataMessage();
    // While a run has had no byte from its device for a while: what to check; an empty text
    // takes the hint away again.
    virtual void ShowNoDataHint(std::string_view /*text*/) {}
    // Runs the Limits dialog on settings; true when it ended with OK, every row then sound.
    virtual bool RunLimitsDialog(LimitSettings& /*settings*/) { return false; }
    // The verdict on the reading shown, and the samples out of limits since Start; None takes
    // the limit display away.
    virtual void ShowLimit(LimitState /*state*/, long /*outCount*/) {}
    // A reading has just gone out of limits, and the beep is asked for.
    virtual void LimitBeep() {}
    // Makes the log line the selected one, so the list scrolls to it.
    virtual void SelectLogLine(int /*index*/) {}

    // The commands that need a file dialog or a printer.
    virtual void OnFileOpen() {}
    virtual void OnFileSave() {}
    virtual void OnFileExportCsv() {}
    virtual void OnFilePrint() {}
    virtual void OnFilePrintPreview() {}
};
