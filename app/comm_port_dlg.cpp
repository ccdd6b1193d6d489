/*
 * Lets the user choose one of four COM ports and the device behind each. m_strDevices is the
 * working copy: a pick from the list or typed text changes only the chosen COM's entry, the Show
 * methods redraw the controls from it, and accept() writes the entries that differ from
 * m_strMapped. The radio buttons set m_nSelPort; an index outside 0 to 3 means that none is
 * chosen, and the code checks for it before indexing. A starting index has to be set before the
 * first show, since the controls are filled then.
 */
#include "app/comm_port_dlg.h"

#include "app/template_dialog.h"
#include "meterlink/com_tk5300.h"
#include "meterlink/port_failure.h"
#include "platform/kelo_settings.h"
#include "resources/dialog_templates.h"
#include "resources/ids.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kDeviceLabels[] = {IDC_COM1_DEVICE, IDC_COM2_DEVICE, IDC_COM3_DEVICE,
                                 IDC_COM4_DEVICE};

QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Blanks around the path are dropped, so a field of blanks gives an empty path, which accept()
// leaves unwritten.
std::string ToPath(const QString& text) {
    return QFile::encodeName(text.trimmed()).toStdString();
}

// The ports' list opens with what is plugged in at that moment, as wide as its entries; the
// closed box shortens the chosen one to its width.
class CPortList : public QComboBox {
public:
    CPortList(QWidget* parent, CCommPortDlg* dialog) : QComboBox(parent), m_dialog(dialog) {}
    // The list is refilled before its width is measured, so the popup fits the new entries, with
    // 24 pixels added to each text's width.
    void showPopup() override {
        m_dialog->ListPorts();
        int widest = width();
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)) + 24);
        view()->setMinimumWidth(widest);
        QComboBox::showPopup();
    }

protected:
    // The box's frame is drawn first and the label over it. Only the style option's copy of the
    // text is shortened, so the item keeps its full text for the popup.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        option.currentText =
            fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    CCommPortDlg* m_dialog;
};

// What a typed path is, when the list has nothing to say of it.
std::string PathState(const std::string& device) {
    const PortCheck check = CheckDevice(device);
    switch (check.problem) {
    case PortProblem::None:
        return "A device, not among the serial ports listed.";
    case PortProblem::Missing:
        return "Not there now: Start fails until it is plugged in.";
    case PortProblem::NotSerial:
        return "This is " + check.detail + ", not a serial port: Start refuses it.";
    case PortProblem::PermissionDenied:
        return "You may not open it: join the dialout group and log in again.";
    default:
        return check.detail;
    }
}

} // namespace

CCommPortDlg::CCommPortDlg(QWidget* parent, const DialogColours& colours) : QDialog(parent) {
    const DialogTemplate& t = CommPortDialogTemplate();
    m_controls = BuildTemplateDialog(
        this, t, colours, [this](const ControlTemplate& c, QWidget* p) -> QWidget* {
            // Only the port list needs a widget of its own, because it calls ListPorts() as it
            // opens; nullptr is returned for the other controls.
            if (c.id != IDC_PORT_LIST)
                return nullptr;
            auto* list = new CPortList(p, this);
            // Keeps the box's size hint independent of its longest entry, so a port with long
            // details does not ask for more room.
            list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            return list;
        });
    const std::pair<int, void (CCommPortDlg::*)()> radios[] = {{IDC_COM1, &CCommPortDlg::OnCom1},
                                                               {IDC_COM2, &CCommPortDlg::OnCom2},
                                                               {IDC_COM3, &CCommPortDlg::OnCom3},
                                                               {IDC_COM4, &CCommPortDlg::OnCom4}};
    // clicked is not sent for setChecked(), so checking the radio in OnInitDialog() does not call
    // a handler.
    for (const auto& [id, handler] : radios)
        if (auto* radio = m_controls.ItemAs<QRadioButton>(id))
            connect(radio, &QRadioButton::clicked, this, handler);
    // Both arrays start equal, so a later difference is the user's change. DeviceForPort() is
    // passed 1 to 4, while the arrays are indexed 0 to 3.
    for (int i = 0; i < 4; ++i)
        m_strMapped[i] = m_strDevices[i] = CComTK5300::DeviceForPort(i + 1);
    if (auto* list = m_controls.ItemAs<QComboBox>(IDC_PORT_LIST)) {
        list->setPlaceholderText(QStringLiteral("Choose the meter's port"));
        connect(list, &QComboBox::activated, this, &CCommPortDlg::OnPortPicked);
    }
    // textEdited is not sent for setText(), so ShowChosenDevice() can fill the field without
    // coming back to OnDeviceTyped().
    if (auto* edit = m_controls.ItemAs<QLineEdit>(IDC_PORT_DEVICE))
        connect(edit, &QLineEdit::textEdited, this, &CCommPortDlg::OnDeviceTyped);
    if (auto* details = m_controls.ItemAs<QLabel>(IDC_PORT_DETAILS))
        details->setWordWrap(true);

    PlaceOnOwner(this, t);
}

void CCommPortDlg::showEvent(QShowEvent* event) {
    // Done at the first show rather than in the constructor, so an m_nSelPort set in between
    // counts; hiding and showing again keeps what the user entered.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool CCommPortDlg::OnInitDialog() {
    // An index outside 0..3 checks none; OK then keeps it as it was.
    const int ids[] = {IDC_COM1, IDC_COM2, IDC_COM3, IDC_COM4};
    if (m_nSelPort >= 0 && m_nSelPort <= 3)
        if (auto* radio = m_controls.ItemAs<QRadioButton>(ids[m_nSelPort]))
            radio->setChecked(true);
    ListPorts();
    ShowDevices();
    ShowChosenDevice();
    if (auto* ok = m_controls.ItemAs<QPushButton>(IDOK))
        ok->setFocus();
    return true;
}

// The other COMs' entries stay in m_strDevices, so switching between ports loses no edit made
// before OK.
void CCommPortDlg::OnChoosePort(int index) {
    m_nSelPort = index;
    ShowChosenDevice();
}

void CCommPortDlg::ListPorts() {
    auto* list = m_controls.ItemAs<QComboBox>(IDC_PORT_LIST);
    if (!list)
        return;
    // Row i of the list is m_ports[i]; OnPortPicked() and the selection code rely on it, so both
    // are filled here in the same order.
    m_ports = ListSerialPorts();
    m_bShowing = true;
    list->clear();
    for (const SerialPortEntry& e : m_ports) {
        const std::string details = PortDetailsText(e);
        list->addItem(FromPath(e.path) +
                      (details.empty() ? QString()
                                       : QStringLiteral("  (") + QString::fromStdString(details) +
                                             QStringLiteral(")")));
    }
    m_bShowing = false;
    // clear() has dropped the selection, so the chosen device is looked up again by path among the
    // new entries.
    ShowChosenDevice();
}

void CCommPortDlg::OnPortPicked(int entry) {
    // The row and the port index are both checked before they index an array; a signal that comes
    // while the dialog fills the list is ignored.
    if (m_bShowing || entry < 0 || entry >= static_cast<int>(m_ports.size()) || m_nSelPort < 0 ||
        m_nSelPort > 3)
        return;
    m_strDevices[m_nSelPort] = m_ports[entry].path;
    ShowDevices();
    ShowChosenDevice();
}

void CCommPortDlg::OnDeviceTyped(const QString& text) {
    if (m_nSelPort < 0 || m_nSelPort > 3)
        return;
    m_strDevices[m_nSelPort] = ToPath(text);
    ShowDevices();
    // The edit keeps what is being typed; only the list and the details follow it.
    m_bShowing = true;
    if (auto* list = m_controls.ItemAs<QComboBox>(IDC_PORT_LIST)) {
        int at = -1;
        for (std::size_t i = 0; i < m_ports.size(); ++i)
            if (m_ports[i].path == m_strDevices[m_nSelPort])
                at = static_cast<int>(i);
        list->setCurrentIndex(at);
    }
    m_bShowing = false;
    ShowDetails();
}

void CCommPortDlg::ShowDevices() {
    for (int i = 0; i < 4; ++i) {
        auto* label = m_controls.ItemAs<QLabel>(kDeviceLabels[i]);
        if (!label)
            continue;
        const QString path = FromPath(m_strDevices[i]);
        const QString shown = CheckDevice(m_strDevices[i]).problem == PortProblem::Missing
                                  ? path + QStringLiteral("  (not there)")
                                  : path;
        // Eliding in the middle keeps the path's start and the "(not there)" at its end; the
        // tooltip has the full text.
        label->setText(QFontMetrics(label->font())
                           .elidedText(shown, Qt::ElideMiddle, label->contentsRect().width()));
        label->setToolTip(shown);
    }
}

// Refreshes what depends on the chosen COM; with none chosen the field is emptied and, like the
// list, disabled. Index 2 is shown as COM3.
void CCommPortDlg::ShowChosenDevice() {
    const bool chosen = m_nSelPort >= 0 && m_nSelPort <= 3;
    const std::string device = chosen ? m_strDevices[m_nSelPort] : std::string();
    if (auto* label = m_controls.ItemAs<QLabel>(IDC_PORT_DEVICE_LABEL))
        label->setText(chosen ? QStringLiteral("Device of COM%1:").arg(m_nSelPort + 1)
                              : QStringLiteral("Device:"));
    if (auto* edit = m_controls.ItemAs<QLineEdit>(IDC_PORT_DEVICE)) {
        edit->setText(FromPath(device));
        edit->setEnabled(chosen);
    }
    if (auto* list = m_controls.ItemAs<QComboBox>(IDC_PORT_LIST)) {
        m_bShowing = true;
        int at = -1;
        for (std::size_t i = 0; i < m_ports.size(); ++i)
            if (m_ports[i].path == device)
                at = static_cast<int>(i);
        list->setCurrentIndex(at);
        list->setEnabled(chosen);
        m_bShowing = false;
    }
    ShowDetails();
}

void CCommPortDlg::ShowDetails() {
    auto* details = m_controls.ItemAs<QLabel>(IDC_PORT_DETAILS);
    if (!details)
        return;
    if (m_nSelPort < 0 || m_nSelPort > 3) {
        details->setText(QStringLiteral("Choose a COM port above."));
        return;
    }
    const std::string& device = m_strDevices[m_nSelPort];
    std::string text;
    // The system location counts too, so a port typed under that name shows its details even where
    // it differs from path, by which alone the list selects its row.
    for (const SerialPortEntry& e : m_ports)
        if (e.path == device || e.systemLocation == device)
            text = PortDetailsText(e);
    if (text.empty())
        text = device.empty() ? "Type the device's path, or choose a port." : PathState(device);
    details->setText(FromPath(text));
}

void CCommPortDlg::accept() {
    // Only what the user changed is written; an emptied field keeps the device as it was.
    for (int i = 0; i < 4; ++i) {
        // Comparing with m_strMapped also skips an edit that was undone. Changing only COM2, index
        // 1, writes "Device2" alone.
        if (m_strDevices[i].empty() || m_strDevices[i] == m_strMapped[i])
            continue;
        const std::string key = "Device" + std::to_string(i + 1);
        Profile::WriteString("COMM", key.c_str(), m_strDevices[i]);
    }
    QDialog::accept();
}
