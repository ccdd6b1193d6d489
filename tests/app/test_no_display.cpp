// The program started where no window can be shown: one line says why, with status 1; the
// answers that need no window are given all the same.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The defaults describe a run that gave no result: code -1 matches neither of the exit codes the
// tests expect.
struct Outcome {
    int code = -1;
    bool crashed = false;
    QString out;
    QString err;
};

Outcome RunKelo(const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELO_EXE), arguments);
    Outcome o;
    // A program that does not start or does not end within 30 seconds yields the default Outcome,
    // so the test fails on the code instead of hanging.
    if (!p.waitForFinished(30000))
        return o;
    o.crashed = p.exitStatus() != QProcess::NormalExit;
    o.code = p.exitCode();
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

// Builds the environment from the current one, minus the three variables that choose a display,
// plus the given NAME=value pairs. The split is at the first equals sign: "DISPLAY=:1999" sets
// DISPLAY to ":1999", and further equals signs stay in the value.
QProcessEnvironment Without(std::initializer_list<const char*> names) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(n));
    for (const char* n : names)
        env.insert(QString::fromLatin1(n).section('=', 0, 0),
                   QString::fromLatin1(n).section('=', 1));
    return env;
}

TEST(NoDisplay, OneLineAndStatusOne) {
    const struct {
        std::initializer_list<const char*> env;
        const char* said;
    } cases[] = {
        {{}, "kelo: no display to show the window on (DISPLAY is not set)\n"},
        {{"DISPLAY=:1999"}, "kelo: the display :1999 cannot be opened\n"},
        {{"QT_QPA_PLATFORM=nothing-here"},
         "kelo: the window cannot be shown on the platform \"nothing-here\" (QT_QPA_PLATFORM)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const Outcome o = RunKelo({}, Without(c.env));
        EXPECT_FALSE(o.crashed);
        EXPECT_EQ(o.code, 1);
        // The whole error output is compared, so an extra line from the toolkit fails the test
        // too.
        EXPECT_EQ(o.err.toStdString(), c.said);
        EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
    }
    // The toolkit's own option names the platform as well.
    {
        // DISPLAY is set as well, so the message has to name the option and not the display.
        const Outcome o = RunKelo({"-platform", "nothing-here"}, Without({"DISPLAY=:1999"}));
        EXPECT_FALSE(o.crashed);
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.err.toStdString(),
                  "kelo: the window cannot be shown on the platform \"nothing-here\" "
                  "(-platform)\n");
    }
}

TEST(NoDisplay, HelpAndVersionNeedNone) {
    // Without({}) leaves no display variable set, the same setting in which the plain start ends
    // with status 1.
    const Outcome help = RunKelo({"--help"}, Without({}));
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: kelo")) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    const Outcome version = RunKelo({"--version"}, Without({}));
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.startsWith("kelo (Pirandel 2)")) << version.out.toStdString();
}

} // namespace
