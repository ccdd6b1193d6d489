// The INI text module on its own: what it reads, and that a change touches only its line.
#include "platform/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

// One row of the reading table. A value of nullopt means the key is not found, which is a
// different answer from a key that is there with an empty value.
struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

// GoogleTest finds this overload through the type's namespace and prints the row's name in a
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsWhatTheOldProfileFunctionsFound) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(ini::Get(c.text, c.section, c.key), c.value);
}

// A text with a NUL inside needs the s suffix, since a std::string made from a plain literal ends
// at the first NUL. In the mixed rows a lone carriage return ends a line even where other lines
// end in line feeds: "[Db]\rRef=50" is a header and a key. So Ref is found in Db, while the later
// Port=9 belongs to Db too and leaves COMM's Port at 0.
const ReadCase kReadCases[] = {
    {"Plain", "[COMM]\nPort=2\n", "COMM", "Port", "2"},
    {"CaseOfSectionAndKey", "[comm]\nPORT=2\n", "Comm", "port", "2"},
    {"FirstOfTwoKeysCounts", "[COMM]\nPort=3\nport=2\n", "COMM", "Port", "3"},
    {"FirstOfTwoSectionsFirst", "[COMM]\nPort=3\n[Db]\n[COMM]\nPort=1\nDevice1=x\n", "COMM", "Port",
     "3"},
    {"KeyInASecondSectionOfTheName", "[COMM]\nPort=3\n[comm]\nDevice1=x\n", "COMM", "Device1", "x"},
    {"BlanksAroundNameAndValue", "[ Sampling Time ]\n  Current =  38  \n", "Sampling Time",
     "Current", "38"},
    {"QuotesKeepLeadingBlanks", "[Sampling Time]\nUse display=\"  2 SEC\"\n", "Sampling Time",
     "Use display", "  2 SEC"},
    {"OneQuoteIsAValue", "[A]\nk=\"\n", "A", "k", "\""},
    {"WindowsLineEnds", "[COMM]\r\nPort=2\r\nDevice1=/dev/ttyUSB0\r\n", "COMM", "Device1",
     "/dev/ttyUSB0"},
    {"EmptyValue", "[COMM]\nDevice1=\n", "COMM", "Device1", ""},
    {"ControlBlanksAroundTheValue", "[COMM]\nPort=\f2\v\n", "COMM", "Port", "2"},
    {"EqualsSignInTheValue", "[A]\nk=a=b\n", "A", "k", "a=b"},
    {"CommentIsNoKey", "[COMM]\n;Port=2\n", "COMM", "Port", std::nullopt},
    {"KeyBeforeAnySectionIsNone", "Port=2\n[COMM]\n", "COMM", "Port", std::nullopt},
    {"OtherSection", "[Db]\nPort=2\n", "COMM", "Port", std::nullopt},
    {"LineWithoutEqualsMeansNothing", "[COMM]\nPort\nPort=1\n", "COMM", "Port", "1"},
    {"LinesAfterANulBlockStillCount",
     "[COMM]\nPort=1\n"s + std::string(40, '\0') + "\nDevice2=/dev/ttyUSB0\n", "COMM", "Device2",
     "/dev/ttyUSB0"},
    {"ALineWithANulMeansNothing", "[COMM]\nPort=1\0\0\n"s, "COMM", "Port", std::nullopt},
    {"EightBitBytes", "[Recent File List]\nFile1=/data/caf\xe9.kvd\n", "Recent File List", "File1",
     "/data/caf\xe9.kvd"},
    {"NoLineFeedAtTheEnd", "[COMM]\nPort=2", "COMM", "Port", "2"},
    {"ByteOrderMarkBeforeTheFirstSection", "\xEF\xBB\xBF[COMM]\r\nPort=0\r\n", "COMM", "Port", "0"},
    {"ByteOrderMarkLaterIsText", "[COMM]\n\xEF\xBB\xBFPort=0\n", "COMM", "Port", std::nullopt},
    {"CarriageReturnsOnly", "[COMM]\rPort=0\rDevice1=/dev/ttyUSB0\r", "COMM", "Device1",
     "/dev/ttyUSB0"},
    {"CarriageReturnsOnlySecondSection", "[COMM]\rPort=0\r[Db]\rRef=50", "Db", "Ref", "50"},
    {"MixedLineEnds", "[COMM]\r\nPort=0\n[Db]\rRef=50\r\nPort=9\n", "Db", "Ref", "50"},
    {"MixedLineEndsKeepSections", "[COMM]\r\nPort=0\n[Db]\rRef=50\r\nPort=9\n", "COMM", "Port",
     "0"},
    {"TwoCarriageReturnsAreTwoEnds", "[A]\nk=v\r\r\n", "A", "k", "v"},
};

INSTANTIATE_TEST_SUITE_P(Table, IniRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             // The row's name becomes the end of the test's name, so it must be
                             // unique in its table and hold no blanks or punctuation.
                             return std::string(info.param.name);
                         });

// One row of the writing table. The field after is the whole expected text, so a byte changed
// anywhere else in the file fails the row.
struct SetCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

class IniSet : public testing::TestWithParam<SetCase> {};

TEST_P(IniSet, ChangesOnlyTheKeysLine) {
    const SetCase& c = GetParam();
    // Each starting text must be one that Damage finds nothing wrong with, as Set is tried here
    // only on texts that may be rewritten.
    ASSERT_EQ(ini::Damage(c.before), "");
    const std::string after = ini::Set(c.before, c.section, c.key, c.value);
    EXPECT_EQ(after, c.after);
    // What was stored must read back the same, which also proves that the quotes Set adds are the
    // ones Get takes off.
    EXPECT_EQ(ini::Get(after, c.section, c.key), c.value);
}

// Quotes are added where reading would otherwise change the value. Leading blanks would be
// trimmed, so "  2 SEC" goes in quoted. A value that has its own quotes gets a second pair,
// because Get strips one: "x" is stored as ""x"" and comes back as "x". A new key goes right after
// the last key of the first section of that name, before any blank lines or comments that follow.
// A new section goes at the end of the text, after a blank line unless the text is empty or only a
// byte order mark.
const SetCase kSetCases[] = {
    {"ValueInPlace",
     "; kept comment\n[Recent File List]\nFile1=/data/a.kvd\n\n[COMM]\nPort=1\n"
     "Device2=/dev/ttyUSB0\nnot a key\n\n\n[Db]\nRef=600\n",
     "COMM", "Port", "2",
     "; kept comment\n[Recent File List]\nFile1=/data/a.kvd\n\n[COMM]\nPort=2\n"
     "Device2=/dev/ttyUSB0\nnot a key\n\n\n[Db]\nRef=600\n"},
    {"KeySpellingAndBlanksKept", "[comm]\n  port = 1   \n", "COMM", "Port", "0",
     "[comm]\n  port = 0\n"},
    {"FirstOfTwoKeys", "[COMM]\nPort=3\nport=2\n", "COMM", "Port", "0", "[COMM]\nPort=0\nport=2\n"},
    {"NewKeyAfterTheSectionsLastKey", "[COMM]\nPort=1\n\n; about the next\n[Db]\nRef=2\n", "COMM",
     "Device1", "/dev/ttyUSB0",
     "[COMM]\nPort=1\nDevice1=/dev/ttyUSB0\n\n; about the next\n[Db]\nRef=2\n"},
    {"NewKeyInTheFirstSectionOfTheName", "[COMM]\nPort=1\n[Db]\n[comm]\nDevice1=x\n", "COMM",
     "Device2", "y", "[COMM]\nPort=1\nDevice2=y\n[Db]\n[comm]\nDevice1=x\n"},
    {"NewKeyInAnEmptySection", "[COMM]\n[Db]\n", "COMM", "Port", "1", "[COMM]\nPort=1\n[Db]\n"},
    {"NewSectionAtTheEnd", "[COMM]\nPort=1", "Db", "Ref", "600",
     "[COMM]\nPort=1\n\n[Db]\nRef=600\n"},
    {"IntoAnEmptyFile", "", "COMM", "Port", "2", "[COMM]\nPort=2\n"},
    {"WindowsLineEndsStay", "[COMM]\r\nPort=1\r\n", "Db", "Ref", "50",
     "[COMM]\r\nPort=1\r\n\r\n[Db]\r\nRef=50\r\n"},
    {"ReplacedInAWindowsLine", "[COMM]\r\nPort=1\r\nDevice1=a\r\n", "COMM", "Port", "3",
     "[COMM]\r\nPort=3\r\nDevice1=a\r\n"},
    {"LastLineEndingInACarriageReturn", "[COMM]\nDevice1=a\r", "COMM", "Port", "3",
     "[COMM]\nDevice1=a\r\nPort=3\n"},
    {"WindowsFileWhoseLastLineEndsInACarriageReturn", "[COMM]\r\nDevice1=a\r", "COMM", "Port", "3",
     "[COMM]\r\nDevice1=a\r\nPort=3\r\n"},
    {"LeadingBlanksQuoted", "[Sampling Time]\nUse display=250 mSEC\n", "Sampling Time",
     "Use display", "  2 SEC", "[Sampling Time]\nUse display=\"  2 SEC\"\n"},
    {"QuotedValueQuotedAgain", "", "A", "k", "\"x\"", "[A]\nk=\"\"x\"\"\n"},
    {"NameBytesAsTheyAre", "[Recent File List]\nFile1=a\n", "Recent File List", "File1",
     "/data/caf\xe9.kvd", "[Recent File List]\nFile1=/data/caf\xe9.kvd\n"},
    {"KeysBeforeASectionAreLeft", "Port=9\n", "COMM", "Port", "1", "Port=9\n\n[COMM]\nPort=1\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[COMM]\r\nPort=1\r\n", "COMM", "Port", "0",
     "\xEF\xBB\xBF[COMM]\r\nPort=0\r\n"},
    {"ByteOrderMarkKeptAndNoSecondSection", "\xEF\xBB\xBF[COMM]\r\nPort=1\r\n", "COMM", "Device1",
     "/dev/ttyUSB0", "\xEF\xBB\xBF[COMM]\r\nPort=1\r\nDevice1=/dev/ttyUSB0\r\n"},
    {"ByteOrderMarkKeptBeforeANewSection", "\xEF\xBB\xBF[COMM]\r\nPort=1\r\n", "Recording",
     "Enabled", "1", "\xEF\xBB\xBF[COMM]\r\nPort=1\r\n\r\n[Recording]\r\nEnabled=1\r\n"},
    {"IntoAFileOfAByteOrderMarkOnly", "\xEF\xBB\xBF", "COMM", "Port", "2",
     "\xEF\xBB\xBF[COMM]\nPort=2\n"},
    {"CarriageReturnsOnlyStayInANewSection", "[COMM]\rPort=0\r", "Recording", "Enabled", "1",
     "[COMM]\rPort=0\r\r[Recording]\rEnabled=1\r"},
    {"CarriageReturnsOnlyStayInANewKey", "[COMM]\rPort=0\r[Db]\rRef=50\r", "COMM", "Device1", "x",
     "[COMM]\rPort=0\rDevice1=x\r[Db]\rRef=50\r"},
    {"ReplacedInACarriageReturnLine", "[COMM]\rPort=0\rDevice1=a\r", "COMM", "Port", "3",
     "[COMM]\rPort=3\rDevice1=a\r"},
    {"CarriageReturnsOnlyLastLineWithoutAnEnd", "[COMM]\rPort=0", "Db", "Ref", "50",
     "[COMM]\rPort=0\r\r[Db]\rRef=50\r"},
    {"MixedLineEndsTakeTheMostCommon", "[COMM]\nPort=0\r\nDevice1=a\r\n[Db]\r\nRef=50\r\n", "COMM",
     "Device2", "b", "[COMM]\nPort=0\r\nDevice1=a\r\nDevice2=b\r\n[Db]\r\nRef=50\r\n"},
    {"MixedLineEndsOnATieTheFirst", "[COMM]\rPort=0\n", "Db", "Ref", "1",
     "[COMM]\rPort=0\n\r[Db]\rRef=1\r"},
    {"ALoneCarriageReturnInsideStays", "[COMM]\nPort=0\r[Db]\nRef=1\n", "COMM", "Device1", "x",
     "[COMM]\nPort=0\rDevice1=x\n[Db]\nRef=1\n"},
};

// Added lines take the line end the text uses most, and on a tie the one seen first. The text
// "[COMM]\rPort=0\n" has one of each, so the blank line, the header and the key that are added all
// end in a carriage return. With one line feed against four Windows ends, the new key ends the
// Windows way.
INSTANTIATE_TEST_SUITE_P(Table, IniSet, testing::ValuesIn(kSetCases),
                         [](const testing::TestParamInfo<SetCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(IniText, DamageThatARewriteCouldSpreadIsNamed) {
    EXPECT_EQ(ini::Damage("[COMM]\nPort=1\n"), "");
    EXPECT_EQ(ini::Damage("[COMM]\nPort=1\n"s + std::string(4096, '\0') + "\n[Db]\n"),
              "it holds a NUL byte in line 3.");
    // The last line opens with a bracket that never closes, as when a file was cut off in the
    // middle of a header.
    EXPECT_EQ(ini::Damage("[COMM]\n[Sampling Ti"), "line 2 opens a section without closing it.");
    EXPECT_EQ(ini::Damage(""), "");
}

// The search covers the whole text, keys before the first section included. Unlike Get it does not
// stop at the first key of the name: an empty Password followed by PASSWORD=second still counts as
// held. Empty values and a bare pair of quotes do not count, nor do comments or longer names such
// as Passwords.
TEST(IniText, AValueUnderANameIsFoundInAnySection) {
    const struct {
        std::string text;
        bool holds;
    } cases[] = {
        {"[Publish]\nPassword=s3cret\n", true},
        {"[Publish]\nPassword=\n", false},
        {"[Publish]\nPassword=\"\"\n", false},
        {"[Publish]\nPassword=\nPASSWORD=second\n", true},
        {"password = x\n[COMM]\n", true},
        {"[Other]\rPassword=x\r", true},
        {"[Publish]\n;Password=x\nPasswords=x\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini::HoldsValue(c.text, "Password"), c.holds) << c.text;
}

// A line feed or carriage return inside a value would end its line, and the remainder would be
// read as a line of its own. A NUL would be the damage that keeps the file from being rewritten
// later.
TEST(IniText, OnlyValuesOfOneLineCanBeStored) {
    EXPECT_TRUE(ini::Storable("  1 SEC"));
    EXPECT_TRUE(ini::Storable("/data/caf\xe9.kvd"));
    EXPECT_FALSE(ini::Storable("two\nlines"));
    EXPECT_FALSE(ini::Storable("cr\r"));
    // With the s suffix the NUL is part of the string; a plain literal could lose it on the way.
    EXPECT_FALSE(ini::Storable("nul\0"s));
}

} // namespace
