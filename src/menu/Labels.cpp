/*
 * Looks up menu texts by row number, so the pages can ask for a caption without knowing the
 * language. Two parallel tables hold the labels and a third holds the joke lines. Both lookups
 * hand out pointers to string constants, which callers must not free, and an index outside the
 * table gives an empty string instead of a read past its end.
 */
#include "menu/Labels.h"


namespace tov {
namespace {

// Both tables are indexed alike; some rows appear on no page.
const char* const kEnglish[kLabelCount] = {
    "New World", "Load World", "Settings", "Quit", "Terrain", "Random", "Flat", "Sphere",
    "Pyramid", "Creative", "Survival", "Tiny", "Near", "Normal", "Far", "Very Far",
    "Previous", "Next", "Load sel", "Delete sel", "Back", "Def", "Opp", "Alt",
    "PC", "Main Menu", "View distance", "Connect to Server", "Game mode", "Input", "Join", "Connect",
};

// Pages address rows by number, some by offset (4 + i for terrains, 11 + i for view distances), so
// a row moved here must move in kEnglish too.
const char* const kGerman[kLabelCount] = {
    "Neue Welt", "Lade Welt", "Optionen", "Beenden", "Gelaende", "Zufall", "Ebene", "Kugel",
    "Pyramide", "Kreativmodus", "Survival", "Minimal", "Gering", "Normal", "Weit", "Sehr Weit",
    "Vorherige", "Naechste", "Lade", "Loesche", "Menu", "Def", "Opp", "Alt",
    "PC", "Hauptmenu", "Sichtweite", "Verbindung zu Server", "Spielmodus", "Eingabe", "Join", "Verbinde",
};

// Keep kJokeLineCount equal to the number of strings: with fewer strings the remaining entries
// would be null pointers.
const char* const kJokes[kJokeLineCount] = {
    "No trademarks violated", "Made in Germany", "Work in progress", "Bazinga",
    "Griefing impossible", "May lead to autism", "Brand guidelines considered", "Not written in Java",
    "Ultraportable", "10 LOC LOL", "FAIL", "Hail to the queen",
    "Thats what she said", "Native code", "And for that we thank you", "Creepy",
    "Like a boss", "YEEEEEAAAAAAAAAHHH", "I know that feel bro", "Forever Alone",
    "FFFFFFUUUUUUUUUUUU", "I accidentally it all", "All your blocks are belong to us", "A cat is fine too",
    "Broccoli Dog", "Bird is the word", "Basement Cat is watching", "COMBO BREAKER",
    "DO NOT WANT", "Interior Crocodile Alligator", "Longcat is long", "OM NOM NOM NOM",
    "So I herd u liek mudkip", "Women do not their showers", "Youre doing it wrong", "100 percent original",
};

}  // namespace

const char* label(int index, int language) {
    if (index < 0 || index >= kLabelCount) return "";
    return language == 0 ? kEnglish[index] : kGerman[index];
}

const char* jokeLine(int index) {
    if (index < 0 || index >= kJokeLineCount) return "";
    return kJokes[index];
}

}  // namespace tov
