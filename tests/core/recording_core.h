/*
 * Lets a test drive the core and then read back what reached its screen, one object playing both
 * parts. The maps keep the last value for each id and the counters keep totals. A test that wants
 * to know whether an id was written at all must ask count before operator[], which would add an
 * entry itself. The dialog answers have to be set before the command that opens the dialog.
 */
#pragma once

#include "core/kelo_core.h"

#include <map>
#include <string>
#include <vector>

// A measurement core whose screen is a record of what it was told to show.
class RecordingCore : public CKeloCore, public CKeloScreen {
public:
    RecordingCore() { SetScreen(this); }
    std::map<int, std::string> texts;
    std::map<int, bool> shown;
    std::map<int, KeloFont> fonts;
    std::map<int, std::string> panes;
    int invalidations = 0;
    int graphClears = 0;
    int dumpDrawings = 0;
    int chartDrawings = 0;
    bool dialogAnswer = false;
    int dialogChoice = -1; // the radio button the user clicks, -1 for none
    // Still -100 if the port dialog was not opened.
    int dialogOpenedWith = -100;

    void SetItemText(int id, std::string_view bytes) override { texts[id] = std::string(bytes); }
    // Uses find so that a query adds no entry that a later count would take for a write.
    std::string ItemText(int id) const override {
        auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    void ShowItem(int id, bool show) override { shown[id] = show; }
    void SetItemFont(int id, KeloFont font) override { fonts[id] = font; }
    void SetStatusPaneText(int indicatorId, std::string_view text) override {
        panes[indicatorId] = std::string(text);
    }
    void InvalidateView() override { ++invalidations; }
    void ClearGraphArea() override { ++graphClears; }
    void PaintGraphArea(const DrawList&) override { ++dumpDrawings; }
    void DrawTrendChart() override { ++chartDrawings; }
    bool RunCommPortDialog(int& nSelPort) override {
        dialogOpenedWith = nSelPort;
        // The click is handed back even when the answer is false, so a cancelled dialog returns a
        // changed number that the core has to ignore.
        if (dialogChoice >= 0)
            nSelPort = dialogChoice;
        return dialogAnswer;
    }
};
