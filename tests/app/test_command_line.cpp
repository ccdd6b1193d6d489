#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

KeloCommand Parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "kelo");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseKeloCommandLine(static_cast<int>(args.size()), argv.data(), error);
}

struct Case {
    std::vector<std::string> args;
    KeloCommand command;
    const char* error; // words the message holds; nullptr: no message
};

} // namespace

TEST(KeloCommandLine, AnswersHelpAndVersionAndLeavesTheToolkitItsOptions) {
    const Case cases[] = {
        {{}, KeloCommand::Run, nullptr},
        {{"--help"}, KeloCommand::Help, nullptr},
        {{"-h"}, KeloCommand::Help, nullptr},
        {{"--version"}, KeloCommand::Version, nullptr},
        {{"-platform", "offscreen", "--version"}, KeloCommand::Version, nullptr},
        {{"--version", "--help"}, KeloCommand::Version, nullptr},
        // The toolkit's options, with one dash or two, with their values.
        {{"-platform", "xcb"}, KeloCommand::Run, nullptr},
        {{"--platform", "offscreen"}, KeloCommand::Run, nullptr},
        {{"-style", "fusion", "-reverse"}, KeloCommand::Run, nullptr},
        {{"-style=fusion", "-stylesheet=a.qss"}, KeloCommand::Run, nullptr},
        {{"-display", ":1", "-geometry", "640x480+0+0", "-name", "bench"},
         KeloCommand::Run,
         nullptr},
        {{"-qwindowtitle", "--help"}, KeloCommand::Run, nullptr}, // a title, not an option
        {{"--"}, KeloCommand::Run, nullptr},
        // What the program does not know is refused before any window.
        {{"--bogus"}, KeloCommand::Error, "unrecognized option '--bogus'"},
        {{"-v"}, KeloCommand::Error, "unrecognized option '-v'"},
        {{"--help=all"}, KeloCommand::Error, "unrecognized option '--help=all'"},
        {{"-platform=xcb"}, KeloCommand::Error, "unrecognized option '-platform=xcb'"},
        {{"--bogus", "--help"}, KeloCommand::Error, "'--bogus'"},
        {{"-style"}, KeloCommand::Error, "option '-style' needs a value"},
        {{"run.kvd"}, KeloCommand::Error, "unexpected argument 'run.kvd'"},
        {{"-"}, KeloCommand::Error, "unexpected argument '-'"},
        {{"--", "--help"}, KeloCommand::Error, "unexpected argument '--help'"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        EXPECT_EQ(Parse(c.args, error), c.command);
        if (c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
    }
}

// A word of any length is echoed cut, so that a pasted file does not fill the terminal.
TEST(KeloCommandLine, AnEchoedWordIsCut) {
    const std::string huge(100000, 'x');
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{huge}, {"--" + huge}, {"-" + huge}, {"--", huge}}) {
        std::string error;
        EXPECT_EQ(Parse(args, error), KeloCommand::Error);
        EXPECT_LE(error.size(), 300u) << error.substr(0, 80);
        EXPECT_NE(error.find(std::string(150, 'x') + "..."), std::string::npos)
            << error.substr(0, 80);
    }
}

TEST(KeloCommandLine, HelpNamesTheOptionsTheFilesAndWhereTheGuideIs) {
    const std::string help = KeloUsageText("/opt/kelo/share/pirandel2/help/kelo.html", true);
    for (const char* text : {"Usage: kelo [OPTION]...", "--help", "--version", "-platform",
                             "KELO_INI", "kelo.ini", "Device1", "dialout", "kelo-log", "kelo-meter",
                             "/opt/kelo/share/pirandel2/help/kelo.html\n"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    EXPECT_EQ(help.find("missing"), std::string::npos);
    const std::string lost = KeloUsageText("/nowhere/kelo.html", false);
    EXPECT_NE(lost.find("/nowhere/kelo.html (missing)"), std::string::npos) << lost;
}
