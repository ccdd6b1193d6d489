#pragma once

#include "widgets/dialog_builder.h"

#include <QDialog>

// "COMM PORT SET" (template 111): one of COM1..COM4 for the meter link.
class CCommPortDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCommPortDlg(QWidget* parent = nullptr);

    QWidget* Item(int id) const { return m_controls.Item(id); }

    // The 0-based port index shown and chosen.
    int m_nSelPort = 0;

protected:
    void showEvent(QShowEvent* event) override;
    bool OnInitDialog();
    void OnCom1() { m_nSelPort = 0; }
    void OnCom2() { m_nSelPort = 1; }
    void OnCom3() { m_nSelPort = 2; }
    void OnCom4() { m_nSelPort = 3; }

private:
    DialogControls m_controls;
    bool m_bInitialised = false;
};
