/*
 * Checks the HTML help pages as files on disk: that they are there and complete, that their links
 * resolve, and that the guide still mentions the topics and phrases a user will look for. Pages
 * are found from the running binary's own folder and searched with regular expressions and plain
 * text search, not an HTML parser, so the exact spelling of the markup matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The pages are copied beside the program binaries, where the tests run too.
fs::path BinDir() {
    // The link names the running executable, so the result does not depend on the working
    // directory. This needs Linux's /proc, and read_symlink throws if it can't be read.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// A file that can't be opened gives an empty string and no error, so the caller's searches are
// what fail.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> Anchors(const std::string& html) {
    std::set<std::string> out;
    // Matches just this spelling; an id attribute is not counted as an anchor. The raw string
    // needs its own delimiter because the pattern contains a bracket followed by a quote.
    const std::regex name(R"re(<a name="([^"]+)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), name);
         it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

} // namespace

TEST(Help, PagesStandBesideTheProgram) {
    for (const char* page : {"kelo.html", "using-help.html"}) {
        const fs::path p = BinDir() / page;
        ASSERT_TRUE(fs::exists(p)) << p;
        const std::string html = Read(p);
        // The closing tag shows that the page was not cut short.
        EXPECT_NE(html.find("</html>"), std::string::npos) << page;
    }
}

TEST(Help, EveryLinkLeadsToAnAnchorOrPage) {
    // Splits a link at the '#': "#device" gives an empty file and anchor "device", and a link
    // without '#' gives an empty anchor. The match is not tied to a tag, and a web address would
    // be looked up as a file and fail.
    const std::regex href(R"re(href="([^"#]*)(?:#([^"]*))?")re");
    int links = 0;
    for (const char* page : {"kelo.html", "using-help.html"}) {
        // Kept in a named variable because the regex iterator points into this text during the
        // whole loop.
        const std::string html = Read(BinDir() / page);
        for (auto it = std::sregex_iterator(html.begin(), html.end(), href);
             it != std::sregex_iterator(); ++it) {
            ++links;
            const std::string file = (*it)[1].str();
            const std::string anchor = (*it)[2].str();
            // An empty file part means an anchor on the same page.
            const fs::path target = file.empty() ? BinDir() / page : BinDir() / file;
            ASSERT_TRUE(fs::exists(target)) << page << " -> " << file;
            if (!anchor.empty()) {
                EXPECT_TRUE(Anchors(Read(target)).count(anchor)) << page << " -> #" << anchor;
            }
        }
    }
    // Without a minimum, a pattern that matched nothing would let the test pass.
    EXPECT_GT(links, 15);
}

// The guide answers the questions a new user has at the bench.
TEST(Help, CoversSetUpAndEveryCommandGroup) {
    const std::string html = Read(BinDir() / "kelo.html");
    for (const char* topic :
         {"index", "connecting", "device", "permission", "brltty", "measuring", "recordings", "csv",
          "buttons", "sampling", "dbref", "charts", "files", "printing", "settings"})
        EXPECT_TRUE(Anchors(html).count(topic)) << topic;
    // These are searched in the page source, hence "&gt;". A phrase that is wrapped over two lines
    // or has a tag inside it will not be found.
    for (const char* text : {"[COMM]",
                             "Device1",
                             "/dev/ttyUSB0",
                             "dialout",
                             "usermod",
                             "Start",
                             "Pause",
                             "Stop",
                             "REL",
                             "P-H",
                             "M/M",
                             ".kvd",
                             "Print Preview",
                             "Failed to Open ComPort",
                             "/dev/serial/by-id/",
                             "Ports present",
                             "brltty",
                             "sudo apt remove brltty",
                             "ModemManager",
                             "sudo systemctl stop ModemManager",
                             "No data comes from",
                             "Setup &gt; Recording",
                             "kelo/recordings",
                             "Export CSV",
                             "over_range",
                             "kelo-log --from"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
    EXPECT_TRUE(Anchors(Read(BinDir() / "using-help.html")).count("using-help"));
}
