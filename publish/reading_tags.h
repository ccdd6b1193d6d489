#pragma once

// Tags a user puts on every published reading: which bench, which room. Both the window and
// kelo-log take them as KEY=VALUE texts; a bench name is there unless the user gives one.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using ReadingTags = std::vector<std::pair<std::string, std::string>>;

// "bench=left" into the key and the value. Keys are letters, digits, '_', '-' and '.'; the
// value is any text but a line break, not empty. False with a reason; keys that every point
// has already (device, function, si_unit, coupling, limit) are refused.
bool ParseTag(std::string_view text, std::pair<std::string, std::string>& out, std::string& error);
// Tags separated by commas, "bench=left, room=3", as the settings file and the Publish dialog
// hold them; the blanks around each go.
bool ParseTagList(std::string_view text, ReadingTags& out, std::string& error);
std::string TagListText(const ReadingTags& tags);

// A tag of that key given again replaces the earlier one, in its place.
void SetTag(ReadingTags& tags, std::string key, std::string value);
// With "bench" set to the host name when the tags have no bench.
ReadingTags WithBench(ReadingTags tags);
std::string HostName();
