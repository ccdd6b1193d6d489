/*
 * Lets the user edit the two ends of a sample range and hands them back through m_nStart and
 * m_nEnd. The caller sets these before the dialog is shown, the first show copies them into the
 * edits, and an accepted OK copies the parsed numbers back.
 */
#include "app/sample_range_dlg.h"

#include "app/template_dialog.h"
#include "charts/sample_range.h"
#include "platform/message_box.h"
#include "resources/dialog_templates.h"
#include "resources/ids.h"

#include <QLineEdit>

CSampleRangeDlg::CSampleRangeDlg(QWidget* parent, const DialogColours& colours) : QDialog(parent) {
    const DialogTemplate& t = SampleRangeDialogTemplate();
    m_controls = BuildTemplateDialog(this, t, colours);
    PlaceOnOwner(this, t);
}

void CSampleRangeDlg::showEvent(QShowEvent* event) {
    // A show event can come more than once; the flag keeps a later one from overwriting what the
    // user has typed.
    if (!m_bInitialised) {
        m_bInitialised = true;
        SetItemText(Item(IDC_RANGE_START), samplerange::UnsignedText(m_nStart));
        SetItemText(Item(IDC_RANGE_END), samplerange::UnsignedText(m_nEnd));
        // The first tab stop takes the focus.
        if (auto* start = m_controls.ItemAs<QLineEdit>(IDC_RANGE_START)) {
            start->setFocus();
            start->selectAll();
        }
    }
    QDialog::showEvent(event);
}

void CSampleRangeDlg::accept() {
    // Both texts are checked before either member is written, so a refused entry leaves the old
    // range whole.
    const samplerange::Exchange x =
        samplerange::ExchangeFields(ItemText(Item(IDC_RANGE_START)), ItemText(Item(IDC_RANGE_END)));
    if (x.failed != samplerange::Field::None) {
        KeloMessageBox(x.message);
        const int id = x.failed == samplerange::Field::End ? IDC_RANGE_END : IDC_RANGE_START;
        if (auto* edit = m_controls.ItemAs<QLineEdit>(id)) {
            edit->setFocus();
            edit->selectAll();
        }
        // QDialog::accept is not reached, which keeps the dialog open for another try.
        return;
    }
    m_nStart = x.nStart;
    m_nEnd = x.nEnd;
    QDialog::accept();
}
