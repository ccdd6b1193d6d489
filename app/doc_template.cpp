/*
 * Builds a measurement window from its parts: a document that supplies the title, a view whose
 * creation may fail, and a child window that takes both in. The frame is told once the child is in
 * its MDI area, and the view's initial update runs last, on the finished window.
 */
#include "app/doc_template.h"

#include "app/child_frame.h"
#include "app/kelo_doc.h"
#include "app/kelo_view.h"
#include "app/main_frame.h"
#include "resources/strings.h"
#include "widgets/display_text.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>

CKeloDocTemplate::CKeloDocTemplate(CMainFrame* frame, QPrinter* printer,
                                   const DialogColours& colours)
    : m_frame(frame), m_printer(printer), m_colours(colours) {}

CKeloView* CKeloDocTemplate::OpenDocumentFile(const QString& path) {
    CMainFrame* frame = m_frame;
    if (!frame)
        return nullptr;

    // Nothing owns the document until setParent below, so a failed Create has to delete it by
    // hand.
    auto* doc = new CKeloDoc();
    if (path.isEmpty()) {
        // The document name and a running number: the first window is " 1".
        ++m_nUntitledCount;
        doc->SetTitle(FromWin1253(DocumentStringField(DocField::DocName)) +
                      QString::number(m_nUntitledCount));
        doc->OnNewDocument();
    } else {
        doc->SetTitle(QFileInfo(path).fileName());
        doc->OnOpenDocument(path);
    }

    auto* view = new CKeloView(doc, frame);
    view->SetPrinter(m_printer);
    view->SetDialogColours(m_colours);
    if (!view->Create()) {
        delete view;
        delete doc;
        return nullptr;
    }
    auto* child = new CChildFrame;
    child->setWidget(view);
    frame->MdiArea()->addSubWindow(child);
    // Closing the child deletes it, and with it the view it holds and the document parented to it.
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(doc->GetTitle());
    // Only the old child-window keys: Ctrl+W, which Qt adds here, would end the program.
    if (QMenu* system = child->systemMenu())
        for (QAction* a : system->actions())
            if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    doc->setParent(child); // the document goes with its window
    frame->OnChildrenChanged();
    view->OnInitialUpdate();
    return view;
}
