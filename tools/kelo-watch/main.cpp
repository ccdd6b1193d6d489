// A terminal view of the meter link: polls the port every 50 ms as the program does and prints
// each decoded reading that falls due.
#include "acquisition/decode_frame.h"
#include "meterlink/com_tk5300.h"
#include "platform/kelo_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

// Widens each byte to the code point of the same number, then encodes it as UTF-8, so 0xB5 leaves
// as C2 B5. The result is a temporary; the printf below reads its constData() within the same
// expression, so the bytes are still alive there.
QByteArray Display(const std::string& field) {
    // The meter's 8-bit signs (micro 0xB5, degree 0xB0) are Latin-1 code points.
    return QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size())).toUtf8();
}

void Quit(int) {
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kelo-watch");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints each reading the meter sends, decoded, once per sampling interval.\n"
        "The port is a COM index (0 = COM1) whose device the settings file maps under\n"
        "[COMM] Device1..Device4; the settings file is $KELO_INI or ~/.config/kelo.ini.");
    parser.addHelpOption();
    QCommandLineOption portOption("port", "COM index 0..3 (default: [COMM] Port, else 1).", "N");
    QCommandLineOption ticksOption("ticks", "50 ms ticks between readings (default 16).", "N",
                                   "16");
    parser.addOption(portOption);
    parser.addOption(ticksOption);
    parser.process(app);

    bool ok = true;
    const int port = parser.isSet(portOption) ? parser.value(portOption).toInt(&ok)
                                              : Profile::GetInt("COMM", "Port", 1);
    const int ticks = parser.value(ticksOption).toInt(&ok);
    // Status 2 marks arguments rejected here; status 1 is used for a port that does not open or a
    // device lost while watching.
    if (!ok || ticks < 1) {
        std::fprintf(stderr, "kelo-watch: --port and --ticks take whole numbers, ticks >= 1\n");
        return 2;
    }

    CComTK5300 link;
    link.m_nPortIndex = port;
    link.m_nReloadTicks = ticks;
    // The option and the setting count ports from 0, OpenPort and DeviceForPort from 1, so index 1
    // opens COM2.
    if (!link.OpenPort(port + 1))
        return 1;
    std::printf("Watching COM%d (%s), a reading every %d ticks. Ctrl+C ends.\n", port + 1,
                CComTK5300::DeviceForPort(port + 1).c_str(), ticks);
    std::fflush(stdout);

    std::signal(SIGINT, Quit);
    std::signal(SIGTERM, Quit);

    // The timer callback holds these by reference: they keep their contents from tick to tick and
    // have to outlive the event loop.
    MeterReading reading;
    DecodedExtras extras;
    QTimer timer;
    int exitCode = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The countdown drops before ReceiveFrame runs, once per timer tick. The default of 16
        // ticks makes 16 x 50 ms = 800 ms between readings.
        --link.m_nSampleCountdown;
        const int result = link.ReceiveFrame();
        // Tested before the result, so nothing from a lost device is decoded. quit() merely asks
        // the event loop to end, hence the return.
        if (link.m_bDeviceLost) {
            std::fprintf(stderr, "kelo-watch: the serial device went away\n");
            exitCode = 1;
            QCoreApplication::quit();
            return;
        }
        if (result != RECV_READY)
            return;
        // The size test guards index 1. A 'Z' frame is announced when a sample is due and
        // otherwise dropped; it never reaches DecodeFrame.
        if (link.m_strFrame.size() > 1 && link.m_strFrame[1] == 'Z') {
            if (link.m_bSampleDue) {
                // This path skips DecodeFrame, so the due flag is cleared by hand; left set, the
                // next 'Z' frame would be announced too.
                link.m_bSampleDue = 0;
                std::printf("%s  dump frame received\n",
                            qPrintable(QTime::currentTime().toString("HH:mm:ss")));
                std::fflush(stdout);
            }
            return;
        }
        if (DecodeFrame(link.m_strFrame, reading, link.m_bSampleDue, extras) != DecodeResult::Due)
            return;
        std::printf("%s  function %c  value [%s] %s  unit [%s]  aux [%s] [%s]  range %d\n",
                    qPrintable(QTime::currentTime().toString("HH:mm:ss")),
                    reading.m_chFunction >= ' ' ? reading.m_chFunction : '?',
                    FieldText(reading.m_szValue).c_str(),
                    qPrintable(QString::number(static_cast<double>(reading.m_fValue), 'g', 6)),
                    Display(FieldText(reading.m_szUnit)).constData(),
                    Display(FieldText(reading.m_szAuxValue)).constData(),
                    Display(FieldText(reading.m_szAuxUnit)).constData(),
                    RangeCode(reading.m_szValue));
        // Flushed per reading so that a pipe or log file gets the line at once, not when the
        // buffer fills.
        std::fflush(stdout);
    });
    timer.start(50);
    app.exec();
    link.ClosePort();
    return exitCode;
}
