// The program as kelo's main() starts it, with one thing done to it as a user does it, for the
// benchmarks that measure what a user pays:
//   bench_app                      nothing: the program idle before Start
//   bench_app --start              the toolbar's Start pressed once the window is up
//   bench_app --open FILE [--save OUT]
//                                  Open through its file dialog: the name typed and Enter
//                                  pressed, timed from the key to the log list painted with
//                                  the file's lines, with the peak resident memory above the
//                                  idle program; then Save to OUT the same way, timed from the
//                                  key until the file is down, and a plain write and fsync of
//                                  the same bytes beside it. The figures go to stdout and the
//                                  program ends.
#include "app/kelo_app.h"
#include "app/kelo_view.h"
#include "app/main_frame.h"
#include "app/message_sink.h"
#include "resources/ids.h"
#include "widgets/menu_builder.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A figure of /proc/self/status in kB, e.g. "VmRSS" or "VmHWM".
long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key + ":") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return -1;
}

// From here on VmHWM counts from the memory held now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

QAction* ToolbarAction(CMainFrame* frame, int id) {
    for (QAction* a : frame->ToolBar()->actions())
        if (CommandId(a) == id)
            return a;
    return nullptr;
}

// Presses the toolbar button of command, whose file dialog then gets path typed in and Enter;
// returns once the command is done, with the time Enter was pressed.
Clock::time_point ChooseInDialog(CMainFrame* frame, int command, const QString& path) {
    Clock::time_point pressed{};
    Clock::time_point shown{};
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, path, &pressed, &shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle() ||
            !dialog->windowHandle()->isExposed())
            return;
        // A user reads the dialog before typing into it: it has painted and settled by then.
        if (shown == Clock::time_point{})
            shown = Clock::now();
        if (Clock::now() - shown < std::chrono::milliseconds(300))
            return;
        poll->stop();
        poll->deleteLater();
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        // The name typed into the file name box, where the focus is.
        if (auto* name = qobject_cast<QLineEdit*>(target))
            name->setText(path);
        else
            dialog->selectFile(path);
        pressed = Clock::now();
        QApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    });
    poll->start();
    if (QAction* a = ToolbarAction(frame, command))
        a->trigger();
    return pressed;
}

// Sets done when the widget has painted with the list holding lines.
class PaintWatch : public QObject {
public:
    PaintWatch(QAbstractItemView* list) : m_list(list) {
        list->viewport()->installEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_list->model()->rowCount() > 0)
            painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* m_list;
};

// The floor of Save: one plain write and fsync of the saved bytes into a new file beside them,
// taken in the same process right after the Save, so on the same disk and in the same state of
// memory; the bytes come from the saved file's pages, which takes no memory of its own.
double PlainWriteMs(const QString& saved) {
    const std::string from = QFile::encodeName(saved).toStdString();
    const std::string to = from + ".plain";
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || st.st_size <= 0)
        return -1;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, in, 0);
    close(in);
    if (mapped == MAP_FAILED)
        return -1;
    const Clock::time_point t0 = Clock::now();
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    for (std::size_t done = 0; ok && done < size;) {
        const ssize_t n = write(out, static_cast<const char*>(mapped) + done, size - done);
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && fsync(out) == 0;
    if (out >= 0)
        ok = close(out) == 0 && ok;
    const double ms = MsSince(t0);
    munmap(mapped, size);
    unlink(to.c_str());
    return ok ? ms : -1;
}

int OpenAndSave(CMainFrame* frame, const QString& file, const QString& out) {
    CKeloView* view = frame->ActiveView();
    auto* list = view ? qobject_cast<QAbstractItemView*>(view->Item(IDC_LOG_LIST)) : nullptr;
    if (!list)
        return 1;
    const long idleKb = StatusKb("VmRSS");
    ResetPeak();
    PaintWatch watch(list);
    const Clock::time_point pressed = ChooseInDialog(frame, ID_FILE_OPEN, file);
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (!watch.painted && Clock::now() < give_up)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double openMs = MsSince(pressed);
    const long peakKb = StatusKb("VmHWM");
    if (!watch.painted || view->Core().LogLineCount() == 0) {
        std::fprintf(stderr, "bench_app: the file did not open\n");
        return 1;
    }
    std::printf("lines %d\nopen_ms %.1f\nidle_rss_kb %ld\nopen_peak_above_idle_kb %ld\n",
                view->Core().LogLineCount(), openMs, idleKb, peakKb - idleKb);
    if (!out.isEmpty()) {
        view->Core().m_bSaveEnabled = 1; // as Stop leaves it
        frame->RunUpdatePass();
        const Clock::time_point saving = ChooseInDialog(frame, ID_FILE_SAVE, out);
        const double saveMs = MsSince(saving);
        if (view->Core().m_bSaveEnabled != 0) {
            std::fprintf(stderr, "bench_app: the file was not saved\n");
            return 1;
        }
        std::printf("save_ms %.1f\nplain_write_ms %.1f\n", saveMs, PlainWriteMs(out));
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pirandel 2"));
    InstallWidgetMessageSink(nullptr);

    CKeloApp app;
    if (!app.InitInstance())
        return 1;
    InstallWidgetMessageSink(app.MainFrame());

    const QStringList args = QCoreApplication::arguments();
    const auto after = [&args](const char* option) {
        const qsizetype at = args.indexOf(QLatin1String(option));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    CMainFrame* frame = app.MainFrame();
    int status = 0;
    if (args.contains(QLatin1String("--start"))) {
        QTimer::singleShot(1000, frame, [frame] {
            if (QAction* start = ToolbarAction(frame, ID_RUN_START))
                start->trigger();
            const CKeloView* view = frame->ActiveView();
            std::printf("running %d\n", view ? view->Core().m_bRunning : 0);
            std::fflush(stdout);
        });
    } else if (const QString file = after("--open"); !file.isEmpty()) {
        // Once the window has settled, as a user would find it.
        QTimer::singleShot(1500, frame, [frame, file, out = after("--save"), &status] {
            status = OpenAndSave(frame, file, out);
            QCoreApplication::exit(status);
        });
    }
    const int code = QApplication::exec();
    app.ExitInstance();
    return status != 0 ? status : code;
}
