/*
 * Turns the sprites in a menu's cache back into texts and buttons, and drives the menu with
 * simulated clicks. Sprites are told apart by their texture coordinates. Glyphs are joined into
 * runs first, because each button face then takes its label from those runs. Clicking by key reads
 * the page again, so it uses the layout of that moment. The fixture moves the process into a
 * folder of its own per test, since the world files are written under relative names.
 */
#include "MenuTestSupport.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/FileHelpers.h"
#include "core/Sound.h"

namespace tov {
namespace menutest {
namespace {

// Coordinates are fractions of 256 texels: a glyph starts at texel 190 or later and is narrower
// than 0.03 * 256 = 7.68 texels.
bool isGlyph(const Sprite& s) { return s.uLeft >= 190.0f / 256.0f && s.uRight - s.uLeft < 0.03f; }
bool isButtonFace(const Sprite& s) { return s.uLeft == 0.0f && s.uRight == 0.25f && s.vTop == 0.625f; }
bool isBackground(const Sprite& s) { return s.uLeft == 0.25f && s.vTop == 0.4375f && s.width == 32; }

// Inverts the font layout: cells are 5 texels apart, starting at texel 191. With uLeft 206/256 and
// vTop 5/256, column is (206 - 191) / 5 = 3 and row is 1, which gives 'q'. Rounding absorbs float
// error.
char glyphChar(const Sprite& s) {
    const int column = static_cast<int>(std::lround((s.uLeft * 256.0f - 191.0f) / 5.0f));
    const int row = static_cast<int>(std::lround(s.vTop * 256.0f / 5.0f));
    if (row == 0) return static_cast<char>('a' + column);
    if (row == 1) return static_cast<char>('n' + column);
    if (row == 2) return column < 10 ? static_cast<char>('0' + column) : ".:-"[column - 10];
    return column == 1 ? '/' : ',';
}

}  // namespace

// "World 1 (new)" becomes "world 1  new": the bracket in the middle turns into a second space, the
// last one is trimmed.
std::string visible(const std::string& text) {
    std::string out;
    for (char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) || std::strchr(".:-/,", c) ? static_cast<char>(std::tolower(c)) : ' ';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

const Button* PageView::find(const std::string& key) const {
    for (const Button& b : buttons)
        if (b.key == key) return &b;
    return nullptr;
}

bool PageView::hasText(const std::string& visibleText) const {
    for (const TextRun& t : texts)
        if (t.text == visibleText) return true;
    return false;
}

PageView readPage(const FontSpriteCache& cache) {
    PageView view;
    std::vector<Sprite> faces;
    for (int i = 0; i < cache.spriteCount(); ++i) {
        const Sprite& s = cache.sprite(i);
        if (isGlyph(s)) {
            const int advance = s.width + s.width / 10;
            TextRun* run = view.texts.empty() ? nullptr : &view.texts.back();
            // A glyph 20 wide advances by 22, so the run "ab" at x 100 expects its next glyph at
            // 144. One at 166 is 22 too far, which adds one space before it.
            const int pen = run ? run->x + advance * static_cast<int>(run->text.size()) : INT_MIN;
            // Glyphs of one drawText call follow one another on one line, 11k apart; a gap
            // is a character without a glyph.
            if (run && s.y == run->y && s.x >= pen && (s.x - pen) % advance == 0 && s.x - pen <= 4 * advance) {
                run->text.append(static_cast<size_t>((s.x - pen) / advance), ' ');
                run->text += glyphChar(s);
            } else {
                view.texts.push_back({s.x, s.y, std::string(1, glyphChar(s))});
            }
        } else if (isButtonFace(s)) {
            faces.push_back(s);
        } else if (isBackground(s)) {
            ++view.backgroundTiles;
        }
    }
    const int windowHeight = cache.storage->gl.height;
    // Whole-number scaling: a window 480 high gives an inset of 20.
    const int inset = 10 * (windowHeight / 240);
    for (size_t i = 0; i < faces.size(); ++i) {
        const Sprite& f = faces[i];
        // Sprites measure y from the bottom and hitTest from the top, hence the flip.
        const std::string key = cache.hitTest(f.x + f.width / 2, windowHeight - (f.y + f.height / 2));
        // A face under the next one that hits the same key is that button's highlight frame.
        if (i + 1 < faces.size()) {
            const Sprite& g = faces[i + 1];
            if (cache.hitTest(g.x + g.width / 2, windowHeight - (g.y + g.height / 2)) == key &&
                f.width > g.width) {
                view.highlights.push_back(f);
                continue;
            }
        }
        Button b{key, f.x, f.y, f.width, f.height, ""};
        // The label must start exactly at the inset; a face without such a run keeps an empty
        // label.
        for (const TextRun& t : view.texts)
            if (t.x == f.x + inset && t.y == f.y + inset) b.label = t.text;
        view.buttons.push_back(b);
    }
    return view;
}

// The release goes first, so clicks can follow one another although each ends with the button held
// down.
void click(MenuState& menu, RecordingPlatform& platform, int x, int y) {
    PointerButtons up, down;
    down.left = 1;
    menu.handlePointer(0, 0, 0, up, 16);
    platform.pointerX = x;
    platform.pointerY = y;
    menu.handlePointer(0, 0, 0, down, 16);
}

// The assertion only leaves this function; the calling test runs on after a missing button.
void clickButton(MenuState& menu, RecordingPlatform& platform, const std::string& key) {
    const PageView page = readPage(menu.buttonCache());
    const Button* b = page.find(key);
    ASSERT_NE(b, nullptr) << "no button " << key;
    click(menu, platform, b->x + b->width / 2, menu.buttonCache().storage->gl.height - (b->y + b->height / 2));
}

void touchWorldFile(const std::string& name) {
    const char bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(writeCompressed(name.c_str(), bytes, sizeof bytes));
}

void makeWorlds(const std::vector<int>& slots) {
    for (int slot : slots) touchWorldFile("World" + std::to_string(slot) + ".dump");
}

void MenuTest::SetUp() {
    // A fresh run (tests that go through several runs call TearDown and SetUp again).
    settings = Settings{};
    platform = RecordingPlatform{};
    setWindow(800, 480);
    setSoundPlayer(nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = previous_ + "/case_" + info->test_suite_name() + "_" + info->name();
    // Parameterised test names contain slashes, which would make nested folders. The separator
    // right after previous_ is kept.
    for (char& c : folder_)
        if (c == '/' && &c > &folder_[previous_.size()]) c = '_';
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
}

void MenuTest::TearDown() {
    // Step out before deleting: the next SetUp takes its base folder from getcwd.
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    std::filesystem::remove_all(folder_);
    setSoundPlayer(nullptr);
}

}  // namespace menutest
}  // namespace tov
