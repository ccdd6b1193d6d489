#pragma once

#include <string>

// The string table. Texts are 8-bit and exact, blanks included.

// The entry stored under id, or nullptr when there is none: the titles (2, 57344), the
// document string (3), the idle prompt (57345), the status panes' width texts and the
// command prompts.
const char* StringResource(int id);

// The status-bar prompt of a highlighted menu item; nullptr for commands without one.
const char* CommandPrompt(int id);

// The seven fields of the document string (resource 3), in stored order.
enum class DocField {
    WindowTitle,
    DocName,
    FileNewName,
    FilterName,
    FilterExt,
    RegFileTypeId,
    RegFileTypeName
};
std::string DocumentStringField(DocField field);
