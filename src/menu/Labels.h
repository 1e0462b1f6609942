#pragma once
// The menu's texts: the two label tables (English and German, chosen by the language setting) and
// the joke lines of the main page.

namespace tov {

constexpr int kLabelCount = 32;
constexpr int kJokeLineCount = 36;

// The label of row `index` (0 to 31) in `language` (0 English, anything else German).
const char* label(int index, int language);

// Joke line `index` (0 to 35).
const char* jokeLine(int index);

}  // namespace tov
