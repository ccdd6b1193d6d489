/*
 * Puts up a message box as the default for an empty log.
 */
#include "core/kelo_screen.h"

#include "platform/message_box.h"

void CKeloScreen::ShowNoDataMessage() {
    KeloMessageBox("Data not exist !");
}
