#include "platform/error_text.h"

#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

TEST(ErrorText, TheReasonIsEnglishWhateverTheLocale) {
    const bool german = UseDecimalCommaLocale();
    EXPECT_EQ(SystemErrorText(ENOSPC), "No space left on device") << (german ? "de_DE" : "C");
    EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(-7), "error -7");
    // A file's reason: the usual ones in a user's words, any other as the system says it.
    EXPECT_EQ(FileErrorText(ENOSPC), "The disk is full.");
    EXPECT_EQ(FileErrorText(EACCES), "Permission denied.");
    EXPECT_EQ(FileErrorText(ETXTBSY), "Text file busy.");
    std::setlocale(LC_ALL, "C");
}
