#pragma once
// The state of a running world. It owns the world and everything that lives with it (terrain,
// camera, movement, renderers, heads-up display, animals, rails, primed explosives, the LAN
// manager and the input method), builds them in a fixed order, runs them in a fixed order every
// frame, saves the world whenever it ends, and hands control back to the menu.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/State.h"
#include "gameplay/BlockActions.h"
#include "gameplay/Hotbar.h"
#include "scene/InputMethod.h"
#include "world/BlockPos.h"
#include "world/TerrainGenerator.h"
#include "world/WorldFiles.h"
#include "worldrender/Daylight.h"

namespace tov {

class Aim;
class AnimalManager;
class AnimalRenderer;
class Autosaver;
class Camera;
class CartRenderer;
class ExplosiveList;
class GlContext;
class HudRenderer;
class LandscapeRenderer;
class Movement;
class NetManager;
class RailManager;
class ScenePlatform;
class Terrain;
class WorldEffects;
struct Settings;

// What one run of the game carries from world to world; the screen factory holds it for the
// whole process and hands it to every scene it makes.
struct WorldSession {
    WorldSession(const Settings& settings, GlContext& gl, ScenePlatform& platform)
        : settings(settings), gl(gl), platform(platform) {}

    const Settings& settings;  // the run's settings, read when a world starts
    GlContext& gl;             // the window every world draws into
    ScenePlatform& platform;   // the window's pointer
    // Makes a mouse press act once: set on the first frame with both buttons up, cleared by the
    // action. Initially false, so a button still held from the menu does nothing.
    bool pressArmed = false;
    // The landscape detail seed, drawn by the run's first landscape and kept for later ones.
    DetailSeed detailSeed;
};

class LandscapeScene : public State {
public:
    // A new world from terrain source `terrainSource` (numbered with the first free slot).
    LandscapeScene(int seed, StateManager* stateManager, int terrainSource, bool networked, bool host,
                   WorldSession& session);
    // A stored world; worldName has the form "World%d.dump".
    LandscapeScene(const char* worldName, StateManager* stateManager, bool networked, bool host,
                   WorldSession& session);
    // A world received whole from a LAN host, with the manager that joined it: a new world in
    // the first free slot.
    LandscapeScene(std::unique_ptr<Terrain> joinedTerrain, std::unique_ptr<NetManager> joinedNet,
                   StateManager* stateManager, WorldSession& session);
    // Saves first (unless a joining player found no host), then destroys in the fixed order.
    ~LandscapeScene() override;

    LandscapeScene(const LandscapeScene&) = delete;
    LandscapeScene& operator=(const LandscapeScene&) = delete;

    // Writes the world image, the entity files, the spawn cell (the eye truncated) and the
    // animal files of this world's slot, all or nothing: a snapshot of the world taken now,
    // then compressed and written (after a running autosave has finished). A failure is
    // printed and shown in the heads-up display. Returns whether the set was stored.
    bool saveWorld();
    // What saveWorld writes, copied from the world at this moment (cheap; safe to hand to
    // another thread, which then calls saveWorldSnapshot).
    WorldSnapshot takeSnapshot();
    // The block action on the aim's current target; records the time and has the aim
    // rebuild its candidates.
    void useTarget();

    // Saves the world unless a joining player found no host.
    void save();

    // State
    void handleKeys(const InputSnapshot& keys, unsigned modifiers, unsigned dt) override;
    void handlePointer(int dx, int dy, int wheel, const PointerButtons& buttons, unsigned dt) override;
    void updateAndDraw(unsigned dt) override;
    // F1 shows and hides the help; the slot keys choose a hotbar slot.
    void handleExtraKeys(const ExtraKeys& keys) override;
    // Escape closes the help (and quits nothing while that press is held).
    bool takeEscape(bool held) override;
    void report(StateReport& out) const override;

    // Accessors (tests, input methods).
    Camera& camera() { return *camera_; }
    Terrain& terrain() { return *terrain_; }
    Movement& movement() { return *movement_; }
    HudRenderer& hud() { return *hud_; }
    const Hotbar& hotbar() const { return hotbar_; }
    bool helpShown() const { return helpShown_; }
    LandscapeRenderer& renderer() { return *renderer_; }
    AnimalManager& animals() { return *animals_; }
    AnimalRenderer& animalRenderer() { return *animalRenderer_; }
    RailManager& rails() { return *rails_; }
    ExplosiveList& explosives() { return *explosives_; }
    NetManager* netManager() { return netManager_.get(); }
    InputMethod& inputMethod() { return *inputMethod_; }
    BlockActions& actions() { return *actions_; }
    Aim& aim() { return *aim_; }
    const Sky& sky() const { return sky_; }

    uint8_t selectedItem = 0;
    bool paletteOpen = false;
    bool paletteChosen = false;
    bool removeMode = true;
    int worldNumber = -1;
    BlockPos spawn{-1, -1, -1};  // the spawn cell the world was stored with, then the eye's at each save
    uint32_t lastActionTime = 0;
    bool sneak = false;

private:
    void setUp(bool newWorld, int seed, int terrainSource, const char* worldName, bool networked, bool host);
    // Back to the menu; the world is saved first. When the menu key asked for it and the save
    // fails, the player stays once (the display says so) and the next request leaves.
    void leaveToMenu(bool playerAsked);
    // A stored world checked, its originals kept when damaged (the warning printed), loaded.
    WorldSnapshot openWorld(const char* worldName);
    // Whether this scene holds a world worth saving (a joining player whose host search
    // failed has none).
    bool worldToKeep() const;
    // Every autosave.seconds of play: a snapshot now, written on the autosave thread; a failed
    // autosave shows in the heads-up display like a failed save.
    void autosave();
    // The item becomes the selection (held item, display) and goes into the current slot.
    void holdItem(int item);
    // Shows or hides the help; in a world of one's own the world stands still meanwhile.
    void showHelp(bool shown);
    bool paused() const { return helpShown_ && !netManager_; }
    // "SAVE FAILED" in the display and the file and reason in the message line.
    void showSaveFailure(const SaveResult& failure);

    bool mayOverwrite_ = true;      // false: damaged, and its originals could not be kept
    bool savedForLeaving_ = false;  // the leaving save ran; the destructor does not repeat it
    bool leaveRefused_ = false;     // a failed save already held the player once
    bool leaveKeyHeld_ = false;     // the menu key that was refused is still down
    bool joinedWorldShown_ = false;  // a frame of the world ran (a join that got this far worked)

    StateManager* stateManager_;
    WorldSession& session_;
    // The world's sky; the renderers and the heads-up display read it until they are gone.
    Sky sky_;
    // Owned parts; the destructor releases them in the fixed order (input method first, the
    // camera last, because the renderer and movement point at it until they are gone).
    std::unique_ptr<Camera> camera_;
    std::unique_ptr<InputMethod> inputMethod_;
    std::unique_ptr<Terrain> terrain_;
    std::unique_ptr<Movement> movement_;
    std::unique_ptr<LandscapeRenderer> renderer_;
    std::unique_ptr<HudRenderer> hud_;
    std::unique_ptr<ExplosiveList> explosives_;
    std::unique_ptr<AnimalManager> animals_;
    std::unique_ptr<AnimalRenderer> animalRenderer_;
    std::unique_ptr<NetManager> netManager_;
    std::unique_ptr<RailManager> rails_;
    std::unique_ptr<CartRenderer> cartRenderer_;
    std::unique_ptr<WorldEffects> effects_;
    std::unique_ptr<LanChanges> lanChanges_;
    std::unique_ptr<BlockActions> actions_;
    std::unique_ptr<Aim> aim_;
    KeyToggle hudKey_;  // P
    KeyToggle flyKey_;  // F
    KeyToggle helpKey_;  // F1
    Hotbar hotbar_;
    bool helpShown_ = false;
    bool escapeHeld_ = false;   // the Escape press that closed the help is still down
    uint32_t pausedSince_ = 0;  // ticks when the help paused the world
    std::unique_ptr<Autosaver> autosaver_;
};

}  // namespace tov
