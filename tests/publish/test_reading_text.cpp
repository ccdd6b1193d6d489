// The texts a published reading is made of: JSON, line protocol, numbers and escapes.
#include "publish/bounded_queue.h"
#include "publish/reading_text.h"
#include "tests/publish/sample_maker.h"
#include "tests/support/comma_locale.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// Fixes the time zone for tests that expect a clock time as text, since local time would otherwise
// depend on the machine. The old setting is put back afterwards so that later tests in the same
// process see what they would have seen.
class UtcZone : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one are different settings, so the flag is kept apart from the
        // text.
        m_hadTz = tz != nullptr;
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (tz)
            m_tz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        // Undoes UseDecimalCommaLocale here, because TearDown also runs when an ASSERT has left
        // the test body early.
        std::setlocale(LC_ALL, "C");
    }
    bool m_hadTz = false;
    std::string m_tz;
};

// Spaces around the number and a bare leading or trailing point are accepted. Text that strtod
// would take, such as "1e3" and "inf", must give no number, and so must blanks and dashes.
TEST(MeterNumber, ValueTextsOfTheMeter) {
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"-1.234", true, -1.234}, {" 1.234", true, 1.234}, {"-.050", true, -0.05},
        {"+12", true, 12},        {"0.", true, 0},         {"  .5  ", true, 0.5},
        {"", false, 0},           {"      ", false, 0},    {" OVER ", false, 0},
        {"-----", false, 0},      {"1.2.3", false, 0},     {"1e3", false, 0},
        {"inf", false, 0},        {"--1", false, 0},       {".", false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = MeterNumber(c.text);
        EXPECT_EQ(got.has_value(), c.number) << "[" << c.text << "]";
        // A mismatch in has_value is already reported above; this keeps the dereference off an
        // empty optional.
        if (got && c.number) {
            EXPECT_DOUBLE_EQ(*got, c.value) << c.text;
        }
    }
}

// On a machine without a comma locale the helper falls back to "C", and the same texts are
// expected.
TEST(NumberText, ShortestWithAPointWhateverTheLocale) {
    UseDecimalCommaLocale();
    EXPECT_EQ(NumberText(-1.234), "-1.234");
    EXPECT_EQ(NumberText(0.5), "0.5");
    EXPECT_EQ(NumberText(1e-6), "1e-06");
    EXPECT_EQ(NumberText(1000), "1000");
    std::setlocale(LC_ALL, "C");
}

TEST(EscapeTag, LineProtocolRules) {
    // A newline becomes an escaped space, and a single trailing backslash is doubled so that it
    // can't escape the separator after the tag. A trailing pair stays as it is. The degree
    // literals are split because C is a hex digit and would be read as part of the \xB0 escape.
    const std::pair<const char*, const char*> cases[] = {
        {"DCV", "DCV"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"a b", "a\\ b"},
        {"a,b=c", "a\\,b\\=c"},
        {"bench 3, left", "bench\\ 3\\,\\ left"},
        {"two\nlines", "two\\ lines"},
        {"ends\\", "ends\\\\"},
        {"ends\\\\", "ends\\\\"},
        {"\xC2\xB0"
         "C",
         "\xC2\xB0"
         "C"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EscapeTag(in), out) << in;
}

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString(std::string("x\x01y\n", 4)), "\"x\\u0001y\\n\"");
    EXPECT_EQ(JsonString("\xC2\xB5V"), "\"\xC2\xB5V\"");
}

TEST_F(UtcZone, JsonOfADcvReading) {
    UseDecimalCommaLocale();
    const MadeSample s = DcvSample("-1.234", 1767225600123); // 2026-01-01T00:00:00.123Z
    const std::string json = ReadingJson(s.sample(), "/dev/ttyUSB0", 7);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    // Must come before the field checks: after a failed parse the object is empty and each of them
    // would only add noise.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    EXPECT_EQ(o["time"].toString(), "2026-01-01T00:00:00.123+00:00");
    EXPECT_EQ(o["device"].toString(), "/dev/ttyUSB0");
    EXPECT_EQ(o["seq"].toInt(), 7);
    EXPECT_TRUE(o["value"].isDouble());
    EXPECT_DOUBLE_EQ(o["value"].toDouble(), -1.234);
    EXPECT_EQ(o["unit"].toString(), "Vdc");
    // isNull is false for a missing key, so this also proves that the field is written.
    EXPECT_TRUE(o["aux_value"].isNull());
    EXPECT_EQ(o["aux_unit"].toString(), "");
    EXPECT_EQ(o["function"].toString(), "DCV");
    // The default of true makes a missing or non-boolean field fail.
    EXPECT_EQ(o["over_range"].toBool(true), false);
    EXPECT_EQ(o["line"].toString().toStdString(), s.line);
    EXPECT_EQ(json.find("-1,234"), std::string::npos) << json;
}

TEST_F(UtcZone, OverRangeGivesANullValueAndNoValueField) {
    const MadeSample s = DcvSample("3.999", 0);
    ASSERT_TRUE(s.sample().bOverRange);
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadingJson(s.sample(), "d", 1)))
            .object();
    EXPECT_TRUE(o.contains("value"));
    EXPECT_TRUE(o["value"].isNull());
    EXPECT_TRUE(o["over_range"].toBool());
    const std::string point = ReadingPoint(s.sample(), "d");
    EXPECT_EQ(point,
              "dmm,device=d,function=DCV,si_unit=V,coupling=DC unit=\"Vdc\",over_range=true 0");
}

TEST_F(UtcZone, UnitsAndAuxiliaryValuesInUtf8) {
    MadeSample t;
    MakeSample(t, MakeFrame('O', "  23.5", ' ', "C  ", "  74.3", " F  "),
               std::chrono::system_clock::time_point(std::chrono::seconds(2)));
    ASSERT_NE(t.line.find('\xB0'), std::string::npos);
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadingJson(t.sample(), "d", 1)))
            .object();
    EXPECT_DOUBLE_EQ(o["value"].toDouble(), 23.5);
    EXPECT_EQ(o["unit"].toString(), QString::fromUtf8("\xC2\xB0"
                                                      "C"));
    EXPECT_DOUBLE_EQ(o["aux_value"].toDouble(), 74.3);
    EXPECT_EQ(o["aux_unit"].toString(), QString::fromUtf8("\xC2\xB0"
                                                          "F"));
    EXPECT_EQ(ReadingPoint(t.sample(), "bench 2"),
              "dmm,device=bench\\ 2,function=TEMPERATURE\\ /\\ AUX,si_unit=\xC2\xB0"
              "C value=23.5,si_value=23.5,unit=\"\xC2\xB0"
              "C\",aux=74.3,aux_unit=\"\xC2\xB0"
              "F\",over_range=false 2000000000");
}

TEST(ReadingPoint, NanosecondTimeAndPlainNumbersUnderACommaLocale) {
    UseDecimalCommaLocale();
    const MadeSample s = DcvSample("-.050", 1767225600123);
    EXPECT_EQ(ReadingPoint(s.sample(), "/dev/pts/3"),
              "dmm,device=/dev/pts/3,function=DCV,si_unit=V,coupling=DC "
              "value=-0.050,si_value=-0.050,unit=\"Vdc\",over_range=false 1767225600123000000");
    std::setlocale(LC_ALL, "C");
}

// A reading of every kind as JSON: the base-unit value with the shown digits, its unit and
// coupling, the tags, and the auxiliary value as the meter showed it.
TEST_F(UtcZone, JsonCarriesTheSiValueWithTheShownDigitsAndTheTags) {
    const struct {
        std::string frame;
        const char* siValue; // the JSON text; "null" for none
        const char* siUnit;
        const char* coupling;
        const char* auxValue;
    } cases[] = {
        {MakeFrame('D', " 1.234", 'm', "VDC"), "0.001234", "V", "DC", "null"},
        {MakeFrame('A', " 230.0", ' ', "VAC", " 50.00", " Hz ", 'A'), "230.0", "V", "AC", "50.00"},
        {MakeFrame('E', " 3.300", 'K', "OHM"), "3300", "\u03A9", "", "null"},
        {MakeFrame('F', " 12.00", 'n', "S  "), "0.00000001200", "S", "", "null"},
        {MakeFrame('B', " 3.999", ' ', "VDC"), "null", "V", "DC", "null"},
        {MakeFrame('G', "      ", ' ', "   ", " 0.512", "VDC "), "null", "", "", "0.512"},
    };
    const ReadingTags tags = {{"bench", "left"}, {"room", "3 \"b\""}};
    for (const auto& c : cases) {
        MadeSample s;
        MakeSample(s, c.frame, std::chrono::system_clock::time_point());
        const std::string json = ReadingJson(s.sample(), "d", 1, tags);
        EXPECT_NE(json.find(std::string("\"si_value\":") + c.siValue + ","), std::string::npos)
            << json;
        EXPECT_NE(json.find(std::string("\"aux_value\":") + c.auxValue + ","), std::string::npos)
            << json;
        QJsonParseError error;
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
        EXPECT_EQ(o["si_unit"].toString(), QString::fromUtf8(c.siUnit)) << json;
        EXPECT_EQ(o["coupling"].toString(), QString::fromUtf8(c.coupling)) << json;
        EXPECT_EQ(o["tags"].toObject()["bench"].toString(), "left");
        EXPECT_EQ(o["tags"].toObject()["room"].toString(), "3 \"b\"");
        EXPECT_EQ(o["tags"].toObject().size(), 2);
    }
}

// Bytes that are no UTF-8 (a device path, a tag typed in another charset) are mapped, so every
// message parses; valid UTF-8 passes unchanged.
TEST(JsonString, AlwaysValidUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/tty\xB5", "/dev/tty\xC2\xB5"},
        {"\xC2\xB5V", "\xC2\xB5V"},
        {"\xE2\x84\xA6", "\xE2\x84\xA6"},                 // Ω, three bytes
        {"\xF0\x9F\x94\x8C", "\xF0\x9F\x94\x8C"},         // four bytes
        {"\xC2", "\xCE\x92"},                             // cut short: Greek capital beta
        {"\xED\xA0\x80", "\xCE\xBD\xC2\xA0\xE2\x82\xAC"}, // a surrogate is no UTF-8
        {"\xC0\xAF", "\xCE\x90\xE2\x80\x95"},             // overlong
        {"a\xFF"
         "b",
         "a\xEF\x9F\xBF"
         "b"},
    };
    for (const auto& [in, mapped] : cases) {
        EXPECT_EQ(ValidUtf8(in), mapped) << in;
        const std::string literal = JsonString(in);
        EXPECT_TRUE(QString::fromUtf8(literal).toUtf8().toStdString() == literal) << literal;
        const std::string doc = "[" + literal + "]";
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray::fromStdString(doc), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << doc;
    }
}

TEST(ReadingPoint, TagsStayThroughARangeChangeAndUserTagsFollow) {
    MadeSample milli, volts;
    MakeSample(milli, MakeFrame('B', " 12.34", 'm', "VDC"), {});
    MakeSample(volts, MakeFrame('B', " 1.234", ' ', "VDC"), {});
    const ReadingTags tags = {{"bench", "lab 2"}, {"room", "a,b=c"}};
    const std::string a = ReadingPoint(milli.sample(), "/dev/ttyUSB0", tags);
    const std::string b = ReadingPoint(volts.sample(), "/dev/ttyUSB0", tags);
    EXPECT_EQ(a, "dmm,device=/dev/ttyUSB0,function=mV\\ [AC]/HI-Z,si_unit=V,coupling=DC,"
                 "bench=lab\\ 2,room=a\\,b\\=c value=12.34,si_value=0.01234,unit=\"mVdc\","
                 "aux=0,aux_unit=\"Hz\",over_range=false 0");
    EXPECT_NE(b.find("si_value=1.234,unit=\"Vdc\""), std::string::npos) << b;
    EXPECT_NE(b.find(",si_unit=V,coupling=DC,bench=lab\\ 2,"), std::string::npos) << b;
    EXPECT_EQ(FieldString("a\"b\\c\nd"), "\"a\\\"b\\\\c d\"");
}

// What is put back after a failed delivery comes out first and in its order, with what came in
// meanwhile after it; only what no longer fits goes, the oldest first.
TEST(BoundedQueue, PutBackKeepsTheOrderOfWhatWasTaken) {
    struct Case {
        const char* name;
        std::size_t limit;
        std::vector<int> before; // pushed, then the first `taken` taken out
        std::size_t taken;
        std::vector<int> meanwhile; // pushed while the taken ones were away
        std::vector<int> after;     // everything, once put back
        std::uint64_t dropped;
    };
    const Case cases[] = {
        {"AllFit", 5, {1, 2, 3}, 2, {4}, {1, 2, 3, 4}, 0},
        {"AllTaken", 4, {1, 2, 3}, 3, {}, {1, 2, 3}, 0},
        {"OldestPutBackGo", 3, {1, 2, 3}, 2, {4, 5}, {3, 4, 5}, 2},
        {"PartOfWhatWasTakenStays", 3, {1, 2, 3}, 3, {4}, {2, 3, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedQueue<int> q(c.limit);
        for (int i : c.before)
            q.Push(i);
        std::vector<int> taken = q.Take(c.taken);
        for (int i : c.meanwhile)
            q.Push(i);
        q.PutBack(std::move(taken));
        EXPECT_EQ(q.Dropped(), c.dropped);
        EXPECT_EQ(q.Take(10), c.after);
    }
}

TEST(BoundedQueue, KeepsTheNewestAndCountsWhatWentOut) {
    BoundedQueue<int> q(3);
    for (int i = 1; i <= 5; ++i)
        q.Push(i);
    EXPECT_EQ(q.Size(), 3u);
    // Five pushes into room for three push out 1 and 2.
    EXPECT_EQ(q.Dropped(), 2u);
    std::vector<int> taken = q.Take(2);
    EXPECT_EQ(taken, (std::vector<int>{3, 4}));
    q.Push(6);
    q.Push(7);        // 5 6 7
    // PutBack restores the taken values at the front, ahead of newer ones, so a failed batch keeps
    // its order. With five values for three places, 3 and 4 go and the count rises from 2 to 4.
    q.PutBack(taken); // 3 4 5 6 7: the two oldest go
    EXPECT_EQ(q.Dropped(), 4u);
    // Asking for more than is held gives what there is.
    EXPECT_EQ(q.Take(10), (std::vector<int>{5, 6, 7}));
    EXPECT_TRUE(q.Empty());
    BoundedQueue<int> z(0); // a limit of none still holds the newest
    z.Push(1);
    z.Push(2);
    EXPECT_EQ(z.Take(5), std::vector<int>{2});
}

} // namespace

namespace {

TEST(ReadingLimit, TheVerdictIsTheLastKeyOfTheJsonAndATagOfThePoint) {
    const MadeSample s = DcvSample("-1.234", 0);
    struct Case {
        const char* word;
        const char* tags;
    };
    const Case cases[] = {
        {"", "dmm,device=d,function=DCV,si_unit=V,coupling=DC value="},
        {"in", "dmm,device=d,function=DCV,si_unit=V,coupling=DC,limit=in value="},
        {"low", "dmm,device=d,function=DCV,si_unit=V,coupling=DC,limit=low value="},
        {"high", "dmm,device=d,function=DCV,si_unit=V,coupling=DC,limit=high value="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        LoggedSample sample = s.sample();
        sample.limit = c.word;
        const std::string json = ReadingJson(sample, "d", 1);
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
        ASSERT_TRUE(o.contains("limit")) << json;
        EXPECT_EQ(o["limit"].toString().toStdString(), c.word);
        EXPECT_TRUE(json.ends_with(",\"limit\":\"" + std::string(c.word) + "\"}")) << json;
        EXPECT_TRUE(ReadingPoint(sample, "d").starts_with(c.tags)) << ReadingPoint(sample, "d");
    }
}

} // namespace
