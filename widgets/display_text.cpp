/*
 * Converts text between Windows-1253 bytes and QString one unit at a time, so the length stays the
 * same in both directions.
 */
#include "widgets/display_text.h"

#include "platform/text_codec.h"

QString FromWin1253(std::string_view bytes) {
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    // The cast to unsigned char keeps bytes above 0x7F from becoming negative codes.
    for (char c : bytes)
        s.append(QChar(static_cast<char16_t>(Win1253ToUnicode(static_cast<unsigned char>(c)))));
    return s;
}

std::string ToWin1253(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar qc : text) {
        const int b = UnicodeToWin1253(qc.unicode());
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}
