#pragma once

#include "app/template_dialog.h"
#include "widgets/dialog_builder.h"

#include <QDialog>

#include <cstdint>

// The sample range dialog (template 107): START and END of the chart range. OK takes the
// edits' texts only when both are numbers within their limits; otherwise it says what is
// wrong, puts the caret in the field at fault and stays open.
class CSampleRangeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSampleRangeDlg(QWidget* parent = nullptr, const DialogColours& colours = {});

    QWidget* Item(int id) const { return m_controls.Item(id); }

    // Shown when the dialog opens; after OK, what the user entered.
    std::uint32_t m_nStart = 0;
    std::uint32_t m_nEnd = 500;

    // OK and the Enter key: the data exchange, then the dialog closes.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogControls m_controls;
    bool m_bInitialised = false;
};
