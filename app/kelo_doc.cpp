/*
 * Constructs the document, handing its optional owner to QObject.
 */
#include "app/kelo_doc.h"

CKeloDoc::CKeloDoc(QObject* parent) : QObject(parent) {}
