#pragma once

#include <QString>

#include <string_view>

class CKeloView;
class CPublishHub;

// What a measurement view asks of the window it lives in: the status bar it shares, the
// menu's update pass, the publishing of its samples and the closing of the program.
class CViewHost {
public:
    virtual CKeloView* ActiveView() const = 0;
    // False for an unknown indicator.
    virtual bool SetStatusPaneText(int indicatorId, std::string_view text) = 0;
    virtual void SetStatusPaneTip(int indicatorId, const QString& tip) = 0;
    virtual void RunUpdatePass() = 0;
    // Where the view's samples are published; none yet.
    virtual CPublishHub* Publishing() const = 0;
    // Each window, first the one named, asks about its unsaved log; false keeps them all.
    virtual bool SaveAllModified(CKeloView* first) = 0;
    // A view has gone: the program ends with its measurement window.
    virtual void OnViewGone() = 0;

protected:
    ~CViewHost() = default;
};
