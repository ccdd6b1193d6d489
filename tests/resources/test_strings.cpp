/*
 * Pins the texts looked up by id: command prompts, the general string table, the document's string
 * fields and the order of the status bar indicators. Ids that must have no text are checked along
 * with those that have one, since a lookup reports a miss by null.
 */
#include "resources/ids.h"
#include "resources/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PromptCase {
    int id;
    const char* prompt; // nullptr: no prompt stored
};

// The nullptr rows mark limits. The prompts for recent files stop at 57619, so 57620 has none.
// 59143 has a string in the table, as TableEntries shows, but no prompt, so the two lookups may
// differ for the same id.
const PromptCase kPromptCases[] = {
    {57600, "Create a new document"},
    {57601, "Open an existing document"},
    {57603, "Save the active document"},
    {57606, "Change the printer and printing options"},
    {57607, "Print the active document"},
    {57609, "Display full pages"},
    {57616, "Open this document"},
    {57617, "Open this document"},
    {57618, "Open this document"},
    {57619, "Open this document"},
    {57664, "Display program information, version number and copyright"},
    {57665, "Quit the application; prompts to save documents"},
    {57666, "List Help topics"},
    {57668, "Display instructions about how to use help"},
    {59392, "Show or hide the toolbar"},
    {59393, "Show or hide the status bar"},
    {32801, "Choose the log lines that the chart shows and prints"},
    {32820, "Write the log as a CSV file"},
    {32821, "Open the folder that holds the recordings of the runs"},
    {32822, "Keep every reading of each run in a recording file"},
    {32823, "Open a recording or a log in the viewer of long runs"},
    {57620, nullptr},
    {57670, nullptr},
    {59143, nullptr},
    {0, nullptr},
};

} // namespace

TEST(Strings, CommandPromptsAreTheStoredOnes) {
    for (const PromptCase& c : kPromptCases) {
        const char* got = CommandPrompt(c.id);
        if (c.prompt == nullptr) {
            EXPECT_EQ(got, nullptr) << c.id;
        } else {
            // Stops the test at the first missing prompt, so later rows are not reported in that
            // run.
            ASSERT_NE(got, nullptr) << c.id;
            EXPECT_STREQ(got, c.prompt) << c.id;
        }
    }
    // The program's own commands have none, but for the one that has a menu item of its own
    // beyond the old menus.
    for (int id = 32771; id <= 32804; ++id) {
        // 32801 is the one id in this range with a prompt, which the table above checks. The other
        // prompts of this kind, from 32820 up, lie outside the loop.
        if (id != 32801) {
            EXPECT_EQ(CommandPrompt(id), nullptr) << id;
        }
    }
}

TEST(Strings, TableEntries) {
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {2, "Pirandel 2"},
        {57344, "Pirandel 2"},
        {57345, "For Help, press F1"},
        {59146, "FILENAME.EXT"},
        {59145, "1000 Ohm"},
        {59144, "250 mSEC"},
        {59143, "COM 1"},
        {57601, "Open an existing document"},
    };
    for (const auto& c : cases) {
        // The null check comes first so that a missing entry is reported as missing and not as a
        // differing text.
        ASSERT_NE(StringResource(c.id), nullptr) << c.id;
        EXPECT_STREQ(StringResource(c.id), c.text) << c.id;
    }
    EXPECT_EQ(StringResource(32771), nullptr);
    EXPECT_EQ(StringResource(4), nullptr);
}

TEST(Strings, DocumentStringFields) {
    const struct {
        DocField field;
        // Spaces belong to the expected text: DocName is a single space and FilterName ends in
        // two.
        const char* text;
    } cases[] = {
        {DocField::WindowTitle, ""},
        {DocField::DocName, " "},
        {DocField::FileNewName, "Kelo Document"},
        {DocField::FilterName, "DATA Files  "},
        {DocField::FilterExt, ".kvd"},
        {DocField::RegFileTypeId, "Kelo.Document"},
        {DocField::RegFileTypeName, "Kelo Document"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentStringField(c.field), c.text) << static_cast<int>(c.field);
}

TEST(Strings, IndicatorOrder) {
    // After the leading 0 the ids run downwards, so the texts from TableEntries appear as file
    // name, Ohm value, sampling time and port.
    const int expected[] = {0, 59146, 59145, 59144, 59143};
    // Equal sizes are required before the loop, which would otherwise read past the end of a
    // shorter kIndicators.
    ASSERT_EQ(std::size(kIndicators), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(kIndicators[i], expected[i]) << i;
}
