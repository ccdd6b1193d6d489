#include "app/comm_port_dlg.h"

#include "app/template_dialog.h"
#include "resources/dialog_templates.h"
#include "resources/ids.h"

#include <QPushButton>
#include <QRadioButton>

CCommPortDlg::CCommPortDlg(QWidget* parent) : QDialog(parent) {
    const DialogTemplate& t = CommPortDialogTemplate();
    m_controls = BuildTemplateDialog(this, t);
    const std::pair<int, void (CCommPortDlg::*)()> radios[] = {{IDC_COM1, &CCommPortDlg::OnCom1},
                                                               {IDC_COM2, &CCommPortDlg::OnCom2},
                                                               {IDC_COM3, &CCommPortDlg::OnCom3},
                                                               {IDC_COM4, &CCommPortDlg::OnCom4}};
    for (const auto& [id, handler] : radios)
        if (auto* radio = m_controls.ItemAs<QRadioButton>(id))
            connect(radio, &QRadioButton::clicked, this, handler);

    PlaceOnOwner(this, t);
}

void CCommPortDlg::showEvent(QShowEvent* event) {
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
    if (auto* ok = m_controls.ItemAs<QPushButton>(IDOK))
        ok->setFocus();
    return true;
}
