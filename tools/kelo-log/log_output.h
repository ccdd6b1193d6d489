#pragma once

// Where kelo-log's lines go: standard output, or -o FILE. A file is written as FILE.part, line
// by line, and put in FILE's place when the run ends, so that an existing FILE (even the log
// file being converted) stays whole until the new one is; a crash leaves FILE.part with every
// line written; a run that never started leaves FILE alone. A terminal, FIFO or /dev/null is
// written to as it is.

#include <cstdio>
#include <string>

namespace kelolog {

class CLogOutput {
public:
    CLogOutput() = default;
    ~CLogOutput();
    CLogOutput(const CLogOutput&) = delete;
    CLogOutput& operator=(const CLogOutput&) = delete;

    // path empty or "-": standard output. False with a reason.
    bool Open(const std::string& path, std::string& error);
    std::FILE* Stream() const { return m_stream; }
    // True when the lines go to a terminal.
    bool IsTerminal() const;
    // Flushes and puts the file in place; false with a reason.
    bool Finish(std::string& error);
    // Drops what was written (nothing, when the run could not start), so FILE stays as it was.
    // The destructor does this when Finish was not called.
    void Discard();

private:
    std::FILE* m_stream = stdout;
    std::string m_strPath; // the file to put in place; empty when written directly
    std::string m_strPart;
    std::string m_strName; // for messages
};

} // namespace kelolog
