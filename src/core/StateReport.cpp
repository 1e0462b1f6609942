#include "core/StateReport.h"

#include <cmath>
#include <cstdio>

namespace tov {

void StateReport::beginKey(const char* key) {
    if (!body_.empty()) body_ += ',';
    appendText(key);
    body_ += ':';
}

void StateReport::appendInteger(long long v) { body_ += std::to_string(v); }

void StateReport::appendUnsigned(unsigned long long v) { body_ += std::to_string(v); }

void StateReport::appendNumber(double v) {
    if (!std::isfinite(v)) {
        body_ += "null";  // JSON has no NaN or infinity
        return;
    }
    // Seven significant digits hold a float exactly enough for a position in the world.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    // A decimal comma from a locale would break the line: the C locale's point is wanted.
    for (char* c = text; *c; ++c)
        if (*c == ',') *c = '.';
    body_ += text;
}

void StateReport::appendText(const std::string& text) {
    body_ += '"';
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            body_ += '\\';
            body_ += c;
        } else if (c == '\n') {
            body_ += "\\n";
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            body_ += escaped;
        } else {
            body_ += c;
        }
    }
    body_ += '"';
}

void StateReport::add(const char* key, std::initializer_list<double> values) {
    beginKey(key);
    body_ += '[';
    bool first = true;
    for (const double v : values) {
        if (!first) body_ += ',';
        first = false;
        appendNumber(v);
    }
    body_ += ']';
}

void StateReport::addNull(const char* key) {
    beginKey(key);
    body_ += "null";
}

}  // namespace tov
