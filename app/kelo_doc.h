#pragma once

#include "platform/command_target.h"

#include <QObject>
#include <QString>

// The document holds nothing: all measurement state lives in the view, so closing never asks
// to save.
class CKeloDoc : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    explicit CKeloDoc(QObject* parent = nullptr);

    bool OnNewDocument() { return true; }
    // Reading a document reads nothing.
    bool OnOpenDocument(const QString& /*path*/) { return true; }

    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title) { m_strTitle = title; }

    bool OnUpdateCommand(int, CCmdUI&) const override { return false; }
    bool OnCommand(int) override { return false; }

private:
    QString m_strTitle;
};
