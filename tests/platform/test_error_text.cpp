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
    std::setlocale(LC_ALL, "C");
}
