/*
 * Shows the publishing settings in a modal form and copies them back when the user presses OK. The
 * fields are filled from the caller's settings, and those stay untouched until the dialog is
 * accepted, so Cancel needs no undo. Nothing is checked here: addresses and tags are taken as
 * typed, and CPublishHub::Apply judges them.
 */
#include "app/publish_dlg.h"

#include "app/publish_settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The parent owns the edit. A secret field masks its echo and also asks input methods neither to
// predict from the text nor to store it.
QLineEdit* Field(QWidget* parent, const char* name, const std::string& text, bool secret) {
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setObjectName(name);
    if (secret) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                  Qt::ImhSensitiveData);
    }
    edit->setMinimumWidth(260);
    return edit;
}

std::string Text(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

} // namespace

bool RunPublishDialog(QWidget* parent, PublishSettings& s) {
    QDialog dialog(parent);
    dialog.setObjectName("publishDialog");
    dialog.setWindowTitle("Publish");
    // Built without a parent; addLayout below hands it to the dialog's layout, which then owns it.
    auto* form = new QFormLayout;
    QLineEdit* broker = Field(&dialog, "broker", s.broker, false);
    broker->setPlaceholderText("mqtt://host:1883 (empty: no MQTT)");
    QLineEdit* topic = Field(&dialog, "topic", s.topic, false);
    QLineEdit* user = Field(&dialog, "user", s.user, false);
    QLineEdit* password = Field(&dialog, "password", s.password, true);
    QLineEdit* influx = Field(&dialog, "influx", s.influx, false);
    influx->setPlaceholderText("http://host:8086/?db=NAME (empty: no InfluxDB)");
    QLineEdit* token = Field(&dialog, "token", s.token, true);
    QLineEdit* tags = Field(&dialog, "tags", s.tags, false);
    tags->setPlaceholderText("bench=NAME, room=3 (on every reading)");
    auto* discovery = new QCheckBox("Announce the readings to &Home Assistant", &dialog);
    discovery->setObjectName("haDiscovery");
    discovery->setChecked(s.haDiscovery);
    form->addRow("&Broker:", broker);
    form->addRow("&Topic prefix:", topic);
    form->addRow("&User:", user);
    form->addRow("&Password:", password);
    form->addRow("&InfluxDB:", influx);
    form->addRow("To&ken:", token);
    form->addRow("T&ags:", tags);
    form->addRow("", discovery);
    auto* note = new QLabel("A password or token is kept in the settings file, which is then "
                            "readable by you only.",
                            &dialog);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // Blocks in its own event loop. Closing the window counts as a rejection, like Cancel.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    s.broker = Text(broker);
    s.topic = Text(topic);
    s.user = Text(user);
    s.password = password->text().toStdString(); // blanks may belong to a password
    s.influx = Text(influx);
    s.token = Text(token);
    s.tags = Text(tags);
    s.haDiscovery = discovery->isChecked();
    return true;
}
