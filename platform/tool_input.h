#pragma once

// What the command-line tools share of the conventions of the field: "-" for standard input,
// a pipe or FIFO read to its end, and getopt's refusals in GNU's words.

#include <string>

// The whole input at path: "-" is standard input; a pipe, FIFO or terminal (/dev/stdin) is
// read to its end, a regular file as a whole. False with "cannot read PATH: REASON", the
// reason in the system's words ("No such file or directory").
bool ReadToolInput(const std::string& path, std::string& bytes, std::string& error);

// The refusal of getopt_long (run with opterr 0 and an option string that starts with ':',
// after any '+') that returned c, '?' or ':': "option '--mqtt' requires an argument",
// "option '-o' requires an argument", "unrecognized option '--nope'", "invalid option '-x'",
// "option '--csv' takes no argument". Of a long option only its name is said: whatever
// follows '=' may be a secret typed by mistake; a long name is cut as EchoText cuts it.
std::string GetoptRefusal(int c, int argc, char** argv);
