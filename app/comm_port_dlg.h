#pragma once

#include "app/template_dialog.h"
#include "meterlink/serial_ports.h"
#include "widgets/dialog_builder.h"

#include <QDialog>

#include <array>
#include <string>
#include <vector>

// "COMM PORT SET" (template 111): one of COM1..COM4 for the meter link, each shown with the
// device it leads to. The chosen COM's device is picked from the serial ports present or typed
// as a path; OK writes the devices that changed to "COMM"/"Device1".."Device4", Cancel nothing.
class CCommPortDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCommPortDlg(QWidget* parent = nullptr, const DialogColours& colours = {});

    QWidget* Item(int id) const { return m_controls.Item(id); }

    // The 0-based port index shown and chosen.
    int m_nSelPort = 0;
    // The device of each COM as the dialog stands: what the settings map, then the user's.
    std::array<std::string, 4> m_strDevices;

    // Lists the serial ports present again; the drop-down does so each time it opens.
    void ListPorts();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool OnInitDialog();
    void OnCom1() { OnChoosePort(0); }
    void OnCom2() { OnChoosePort(1); }
    void OnCom3() { OnChoosePort(2); }
    void OnCom4() { OnChoosePort(3); }

private:
    void OnChoosePort(int index);
    void OnPortPicked(int entry);
    void OnDeviceTyped(const QString& text);
    void ShowDevices();
    void ShowChosenDevice();
    void ShowDetails();

    DialogControls m_controls;
    std::array<std::string, 4> m_strMapped; // the settings' devices when the dialog opened
    std::vector<SerialPortEntry> m_ports;
    bool m_bInitialised = false;
    bool m_bShowing = false; // the dialog itself is filling the controls
};
