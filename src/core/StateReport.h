#pragma once
// One frame's account of the game, for a program that drives it from outside (the end-to-end
// walks): named values in the order they were added, written as one line of JSON. The main
// loop starts each report with the frame number and the tick count and lets the current
// screen add its own keys (State::report); it makes none at all unless asked to.
#include <initializer_list>
#include <string>
#include <type_traits>

namespace tov {

class StateReport {
public:
    // A value under `key`: bool as true/false, whole numbers as such, floating-point numbers
    // (NaN and infinities as null), text (escaped), or a nested report as an object.
    template <typename T>
    void add(const char* key, const T& value) {
        beginKey(key);
        if constexpr (std::is_same_v<T, bool>) {
            body_ += value ? "true" : "false";
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            appendInteger(static_cast<long long>(value));
        } else if constexpr (std::is_integral_v<T>) {
            appendUnsigned(static_cast<unsigned long long>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            appendNumber(static_cast<double>(value));
        } else if constexpr (std::is_same_v<T, StateReport>) {
            body_ += value.object();
        } else {
            appendText(std::string(value));
        }
    }
    // Numbers as an array, e.g. a position [x, y, z].
    void add(const char* key, std::initializer_list<double> values);
    void addNull(const char* key);

    bool empty() const { return body_.empty(); }
    // The report as a JSON object, {} when empty.
    std::string object() const { return "{" + body_ + "}"; }
    // The object and a newline: one line of the report file.
    std::string line() const { return object() + "\n"; }

private:
    void beginKey(const char* key);
    void appendInteger(long long v);
    void appendUnsigned(unsigned long long v);
    void appendNumber(double v);
    void appendText(const std::string& text);

    std::string body_;
};

}  // namespace tov
