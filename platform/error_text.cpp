#include "platform/error_text.h"

#include <cstring>

std::string SystemErrorText(int errnum) {
    const char* text = strerrordesc_np(errnum);
    return text ? text : "error " + std::to_string(errnum);
}
