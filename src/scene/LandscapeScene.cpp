#include "scene/LandscapeScene.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/Clock.h"
#include "core/FileHelpers.h"
#include "core/MessageLine.h"
#include "core/Settings.h"
#include "render/GlContext.h"
#include "gameplay/Aim.h"
#include "gameplay/AnimalManager.h"
#include "gameplay/Explosives.h"
#include "gameplay/Movement.h"
#include "gameplay/RailManager.h"
#include "net/NetManager.h"
#include "render/math/Camera.h"
#include "scene/InputMethod.h"
#include "scene/ScenePlatform.h"
#include "world/Autosaver.h"
#include "world/DamagedWorlds.h"
#include "world/Terrain.h"
#include "world/WorldFiles.h"
#include "world/WorldSlots.h"
#include "worldrender/AnimalRenderer.h"
#include "worldrender/CartRenderer.h"
#include "worldrender/BlockExplAnim.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"
#include "worldrender/EffectsOnScreen.h"
#include "worldrender/HudRenderer.h"
#include "worldrender/LandscapeRenderer.h"

namespace tov {

namespace {

// The block actions' announcements, queued for the other side of a LAN game.
class NetChanges : public LanChanges {
public:
    explicit NetChanges(NetManager* net) : net_(net) {}
    void blockChanged(const BlockPos& c, uint8_t id) override { net_->queueBlockChange(c.x, c.y, c.z, id); }
    void entityAdded(const TerrainEntity& entity) override { net_->queueEntityAdded(entity); }
    void entityRemoved(const BlockPos& c) override { net_->queueEntityRemoved(c.x, c.y, c.z); }

private:
    // Borrowed; the scene destroys this object before the manager.
    NetManager* net_;
};

const Vec3 kStartPosition(128.5f, 69.0f, 128.5f);

}  // namespace

LandscapeScene::LandscapeScene(int seed, StateManager* stateManager, int terrainSource, bool networked, bool host,
                               WorldSession& session)
    : stateManager_(stateManager), session_(session) {
    setUp(true, seed, terrainSource, nullptr, networked, host);
}

LandscapeScene::LandscapeScene(const char* worldName, StateManager* stateManager, bool networked, bool host,
                               WorldSession& session)
    : stateManager_(stateManager), session_(session) {
    setUp(false, 0, 0, worldName, networked, host);
}

LandscapeScene::LandscapeScene(std::unique_ptr<Terrain> joinedTerrain, std::unique_ptr<NetManager> joinedNet,
                               StateManager* stateManager, WorldSession& session)
    : stateManager_(stateManager), session_(session) {
    terrain_ = std::move(joinedTerrain);
    netManager_ = std::move(joinedNet);
    setUp(true, 0, 0, nullptr, true, false);
}

void LandscapeScene::setUp(bool newWorld, int seed, int terrainSource, const char* worldName, bool networked,
                           bool host) {
    // The eye, where a stored camera file puts it.
    const Settings& settings = session_.settings;
    GlContext& gl = session_.gl;
    camera_ = std::make_unique<Camera>(40.0f, kStartPosition, Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, 1.0f, 0.0f), gl.width,
                                       gl.height);
    // The terrain: generated for a new world, read with its spawn point for a stored one.
    WorldSnapshot stored;
    if (newWorld) {
        if (!terrain_)  // a joined world arrives with its terrain
            terrain_ = std::make_unique<Terrain>(terrainSource, seed, &session_.detailSeed);
        worldNumber = firstFreeSlot();
    } else {
        terrain_ = std::make_unique<Terrain>(0, 0, nullptr);
        int number = -1;
        if (std::sscanf(worldName, "World%d.dump", &number) == 1) worldNumber = number;
        stored = openWorld(worldName);
        placeWorldSnapshot(stored, *terrain_);
        int32_t x = stored.spawn[0], y = stored.spawn[1], z = stored.spawn[2];
        if (x != -1 && y != -1 && z != -1) {
            clampSpawn(x, y, z);  // nothing from a file leaves the world
            y = freeSpawnHeight(*terrain_, x, y, z);  // nor stands the eye in rock
            camera_->position = Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        }
        spawn = BlockPos{x, y, z};
    }
    // The LAN game (a joining player's manager has already received the terrain).
    if (networked) {
        if (netManager_)
            netManager_->setCamera(camera_.get());
        else
            netManager_ = std::make_unique<NetManager>(terrain_.get(), host, camera_.get());
        lanChanges_ = std::make_unique<NetChanges>(netManager_.get());
    }
    animals_ = std::make_unique<AnimalManager>(camera_.get(), terrain_.get(), settings.animalsOff != 0);
    if (!newWorld) animals_->load(stored);
    animalRenderer_ = std::make_unique<AnimalRenderer>(gl, *animals_);
    rails_ = std::make_unique<RailManager>(terrain_.get());
    cartRenderer_ = std::make_unique<CartRenderer>(gl, *rails_);
    movement_ = std::make_unique<Movement>(camera_.get(), terrain_.get(), rails_.get());
    movement_->mouseSensitivity = settings.mouseSensitivity;
    movement_->mouseInvert = settings.mouseInvert;
    // The renderer observes the terrain.
    sky_.nightOff = settings.nightOff != 0;
    sky_.viewDistance = settings.viewDistance;
    renderer_ = std::make_unique<LandscapeRenderer>(gl, camera_.get(), terrain_.get(), rails_.get(), &sky_,
                                                    settings.performanceMode);
    terrain_->attach(renderer_.get());
    hud_ = std::make_unique<HudRenderer>(gl, terrain_.get(), animalRenderer_.get(), camera_.get(), &sky_);
    aim_ = std::make_unique<Aim>(*terrain_, *camera_, gl.width / 2, gl.height / 2, settings.viewDistance);
    effects_ = std::make_unique<EffectsOnScreen>(renderer_->explosions(), hud_.get());
    explosives_ = std::make_unique<ExplosiveList>(effects_.get(), terrain_.get());
    LandscapeRenderer::setSkyColour(1.0f);
    inputMethod_ = createInputMethod(settings.inputMethod, this, movement_.get(), hud_.get());
    hud_->setup();
    // A stored world's hotbar and cart, when it has them; the defaults hold the item 0 as before.
    if (stored.withHotbar) hotbar_ = Hotbar(stored.hotbar);
    if (stored.withCart) rails_->restoreCart(stored.cart);
    selectedItem = static_cast<uint8_t>(hotbar_.currentItem());
    hud_->setHotbar(hotbar_.record().items.data(), hotbar_.current());
    hud_->selectItem(selectedItem);

    actions_ = std::make_unique<BlockActions>(terrain_.get(), camera_.get(), &selectedItem);
    actions_->rails = rails_.get();
    actions_->explosives = explosives_.get();
    actions_->animals = animals_.get();
    actions_->effects = effects_.get();
    actions_->lan = lanChanges_.get();

    // A new world puts the eye five above the ground and brings its animals.
    if (newWorld) {
        const Vec3 p = camera_->position;
        const int ground = terrain_->groundHeight({static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z)});
        camera_->position.y = static_cast<float>(ground) + 5.0f;
        animals_->spawnAround();
    }
    sneak = false;
    autosaver_ = std::make_unique<Autosaver>(settings.autosaveSeconds);
}

LandscapeScene::~LandscapeScene() {
    save();
    autosaver_.reset();
    aim_.reset();
    actions_.reset();
    inputMethod_.reset();
    lanChanges_.reset();
    netManager_.reset();
    explosives_.reset();
    effects_.reset();
    animalRenderer_.reset();
    animals_.reset();
    cartRenderer_.reset();
    rails_.reset();
    movement_.reset();
    terrain_.reset();
    hud_.reset();
    renderer_.reset();
    camera_.reset();
}

WorldSnapshot LandscapeScene::takeSnapshot() {
    const std::string name = worldBaseName(worldNumber);
    spawn = cellOf(camera_->position);
    WorldSnapshot snapshot = takeWorldSnapshot(name.c_str(), *terrain_, spawn.x, spawn.y, spawn.z);
    animals_->addToSnapshot(snapshot);
    snapshot.withHotbar = true;
    snapshot.hotbar = hotbar_.record();
    snapshot.withCart = true;
    snapshot.cart = rails_->cartRecord();
    return snapshot;
}

bool LandscapeScene::saveWorld() {
    if (autosaver_) autosaver_->finish();  // never two saves of one world at once
    const SaveResult result = saveWorldSnapshot(takeSnapshot());
    if (!result.ok) showSaveFailure(result);
    return result.ok;
}

void LandscapeScene::useTarget() {
    const BlockPos* target = aim_->target();
    if (!target) return;
    const BlockPos cell = *target;
    actions_->useTarget(&cell, aim_->face(), removeMode);
    // A door toggle makes the door the selected item: the display must show what the next
    // click will place.
    if (selectedItem != hud_->currentItem) holdItem(selectedItem);
    lastActionTime = ticks();
    aim_->worldChanged();
}

// A joining player who found no host, or whose sockets could not even be set up, has no world
// to keep: nothing is written into the slot.
WorldSnapshot LandscapeScene::openWorld(const char* worldName) {
    if (worldNumber < kFirstWorldSlot || worldNumber > kLastWorldSlot) return loadWorldSnapshot(worldName);
    OpenedWorld opened = openStoredWorld(worldNumber, std::time(nullptr));
    if (!opened.warning.empty()) {
        std::printf("%s\n", opened.warning.c_str());
        std::fflush(stdout);
        // On screen in two lines, each short enough for the message line.
        postMessage("World" + std::to_string(worldNumber) + " was damaged: " + damageSummary(opened.problems));
        postMessage(opened.kept.ok ? "the original files are kept in " + opened.kept.folder
                                   : "its files could not be kept, so it is not saved");
    }
    mayOverwrite_ = opened.mayOverwrite;
    return std::move(opened.snapshot);
}

bool LandscapeScene::worldToKeep() const {
    if (!mayOverwrite_) return false;  // a damaged world whose originals could not be kept
    const bool noWorld = netManager_ && !netManager_->isHost() &&
                         (netManager_->hostNotFound() || netManager_->setupFailed());
    return !noWorld;
}

void LandscapeScene::leaveToMenu(bool playerAsked) {
    // A join that ended before it brought a world says why on the menu.
    if (netManager_ && !netManager_->isHost()) {
        if (netManager_->hostNotFound())
            postMessage("No host found");
        else if (netManager_->setupFailed())
            postMessage("Network setup failed");
        else if (!joinedWorldShown_)
            postMessage("Joining failed");
    }
    if (worldToKeep()) {
        const bool saved = saveWorld();
        if (!saved && playerAsked && !leaveRefused_) {
            leaveRefused_ = true;  // "SAVE FAILED" is on screen; the next press leaves
            leaveKeyHeld_ = true;
            return;
        }
        savedForLeaving_ = true;
    }
    // setState destroys this scene (which saves the world unless that just happened) before
    // the menu becomes current.
    StateManager* manager = stateManager_;
    manager->setState(StateManager::screens().menu(manager, true));
}

void LandscapeScene::save() {
    if (!savedForLeaving_ && worldToKeep()) saveWorld();
}

void LandscapeScene::handleKeys(const InputSnapshot& keys, unsigned modifiers, unsigned dt) {
    const unsigned amount = 15 * dt;
    sneak = keys.sneak != 0;
    hudKey_.see(keys.keyP != 0);
    flyKey_.see(keys.keyF != 0);
    if (paused()) {
        // The world stands still under the help: only leaving and hiding the display work.
        if (keys.keyO && !leaveKeyHeld_) {
            leaveToMenu(true);
            return;
        }
        if (!keys.keyO) leaveKeyHeld_ = false;
        if (hudKey_.fires(keys.keyP != 0)) hud_->hidden = !hud_->hidden;
        return;
    }
    const bool held = movement_->onLadder || movement_->inCart;
    if (keys.keyA && !held) movement_->walk(camera_->right, -1, sneak, amount);
    if (keys.keyD && !held) movement_->walk(camera_->right, +1, sneak, amount);
    if (keys.keyW || keys.keyUp) movement_->moveForward(amount, sneak);
    if (keys.keyS || keys.keyDown) movement_->moveBackward(amount, sneak);
    const Vec3 up(0.0f, 1.0f, 0.0f);
    if (keys.keyLeft) camera_->rotate(up, 10.0f * static_cast<float>(dt) * 0.00025f);
    if (keys.keyRight) camera_->rotate(up, -10.0f * static_cast<float>(dt) * 0.00025f);
    if (keys.keyO && !leaveKeyHeld_) {
        leaveToMenu(true);
        return;  // this scene is gone, unless a failed save holds the player once
    }
    if (!keys.keyO) leaveKeyHeld_ = false;
    if (hudKey_.fires(keys.keyP != 0)) hud_->hidden = !hud_->hidden;
    if (keys.keyReturn || keys.keyBackspace) {
        paletteOpen = true;
        paletteChosen = false;
        session_.platform.releasePointer();
        return;
    }
    if (keys.keySpace) movement_->jump(false);
    // In flight the jump keys rise and the sneak keys sink, on top of the flight along the view.
    if (keys.keySpace) movement_->flyVertical(+1, amount);
    if (sneak) movement_->flyVertical(-1, amount);
    if (flyKey_.fires(keys.keyF != 0)) movement_->flying = !movement_->flying;
}

void LandscapeScene::handlePointer(int dx, int dy, int wheel, const PointerButtons& buttons, unsigned dt) {
    // Under the help the pointer is free and acts on nothing; a press held when it closes
    // does nothing until it is let go.
    if (helpShown_) {
        session_.pressArmed = false;
        return;
    }
    if (wheel != 0 && !paletteOpen) holdItem(hotbar_.step(wheel));
    if (paletteOpen && !paletteChosen) {
        if (buttons.left) {
            int x = 0, y = 0;
            session_.platform.pointerPosition(x, y);
            const int item = hud_->pickPalette(x, y);
            if (item >= 0) {
                selectedItem = static_cast<uint8_t>(item);
                hotbar_.hold(item);
                hud_->setHotbar(hotbar_.record().items.data(), hotbar_.current());
                paletteChosen = true;
                session_.platform.capturePointer();
            }
            session_.pressArmed = false;
        } else {
            session_.pressArmed = true;
        }
    } else {
        if (!buttons.left && !buttons.right) {
            session_.pressArmed = true;
        } else if (session_.pressArmed) {
            removeMode = buttons.left != 0;
            if (animals_->strike(aim_->ray(), aim_->targetDistance())) {
                session_.pressArmed = false;
                return;
            }
            useTarget();
            session_.pressArmed = false;
        }
        movement_->look(dx, dy, dt);
    }
    if (paletteChosen && paletteOpen) paletteOpen = false;
}

void LandscapeScene::updateAndDraw(unsigned dt) {
    if (netManager_ && netManager_->update()) {
        leaveToMenu(false);
        return;  // this scene is gone
    }
    if (paused())
        autosaver_->idle(ticks());  // no play while the help shows
    else
        autosave();
    joinedWorldShown_ = true;
    camera_->updateView();  // the frame shows the view from before this frame's moves
    if (!paused()) {
        movement_->update(dt, sneak);
        explosives_->update();
        animals_->update(static_cast<float>(dt));
    }
    aim_->update();
    WorldFrame frame;
    frame.animals = animalRenderer_.get();
    frame.cart = cartRenderer_.get();
    frame.hud = hud_.get();
    frame.paletteOpen = paletteOpen;
    frame.aimed = aim_->target();
    frame.aimedFace = aim_->face();
    if (netManager_) {
        const float* p = netManager_->remotePosition();
        frame.avatarShown = true;
        frame.avatar = Vec3(p[0], p[1], p[2]);
        frame.avatarYaw = netManager_->remoteYaw();
    }
    if (helpShown_) frame.help = &session_.settings.controlsHelp;
    renderer_->drawFrame(frame);
}

void LandscapeScene::holdItem(int item) {
    selectedItem = static_cast<uint8_t>(item);
    hotbar_.hold(item);
    hud_->setHotbar(hotbar_.record().items.data(), hotbar_.current());
    hud_->selectItem(item);
}

void LandscapeScene::handleExtraKeys(const ExtraKeys& keys) {
    helpKey_.see(keys.help != 0);
    if (helpKey_.fires(keys.help != 0)) showHelp(!helpShown_);
    if (helpShown_ || paletteOpen) return;
    for (int i = 0; i < kHotbarSlots; ++i)
        if (keys.slot[i] && (hotbar_.current() != i || selectedItem != hotbar_.item(i))) holdItem(hotbar_.choose(i));
}

bool LandscapeScene::takeEscape(bool held) {
    if (!held) {
        escapeHeld_ = false;
        return false;
    }
    if (helpShown_) {
        showHelp(false);
        escapeHeld_ = true;  // the press that closed the help does not quit when held on
    }
    return escapeHeld_;
}

void LandscapeScene::showHelp(bool shown) {
    if (shown == helpShown_) return;
    const bool ownWorld = !netManager_;
    if (shown) {
        helpShown_ = true;
        pausedSince_ = ticks();
        session_.platform.releasePointer();
        return;
    }
    helpShown_ = false;
    session_.platform.capturePointer();
    // The world's clocks skip the pause: the day, the fuses, the animals' turns.
    if (ownWorld) {
        const uint32_t pause = ticks() - pausedSince_;
        sky_.skyStart += pause;
        sky_.lastSkyUpdate += pause;
        explosives_->delay(pause);
        animals_->delay(pause);
    }
}

void LandscapeScene::report(StateReport& out) const {
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    const Vec3& eye = camera_->position;
    out.add("screen", "scene");
    out.add("eye", {eye.x, eye.y, eye.z});
    out.add("yaw", camera_->yaw * kDegrees);
    out.add("pitch", std::asin(std::fmax(-1.0f, std::fmin(1.0f, camera_->forward.y))) * kDegrees);
    if (const BlockPos* aim = aim_->target()) {
        StateReport cell;
        cell.add("cell", {double(aim->x), double(aim->y), double(aim->z)});
        cell.add("face", aim_->face());
        out.add("aim", cell);
    } else {
        out.addNull("aim");
    }
    out.add("item", selectedItem);
    out.add("slot", hotbar_.current() + 1);
    std::string slots;
    for (int i = 0; i < kHotbarSlots; ++i) slots += (i ? " " : "") + std::to_string(hotbar_.item(i));
    out.add("hotbar", slots);
    out.add("help", helpShown_);
    out.add("paused", paused());
    out.add("primed", static_cast<int>(explosives_->primed().size()));
    out.add("palette", paletteOpen);
    out.add("hudHidden", hud_->hidden);
    out.add("message", hud_->currentMessage());
    out.add("flying", movement_->flying);
    out.add("falling", movement_->falling);
    out.add("rising", movement_->rising);
    out.add("onLadder", movement_->onLadder);
    out.add("inCart", movement_->inCart);
    out.add("clouds", renderer_->explosions()->animations().size());
    // Chunk work still waiting: loads (and unloads) of the rings around the eye, rebuilds of
    // changed cells. A picture of the world is final when all are done.
    const ChunkMeshRenderer& chunks = *renderer_->chunkRenderer();
    StateReport waiting;
    waiting.add("loads", chunks.pendingLoads().size());
    waiting.add("unloads", chunks.pendingUnloads().size());
    waiting.add("changes", chunks.pendingChanges().size());
    out.add("chunks", waiting);
    if (rails_->cartPlaced) {
        StateReport cart;
        const Vec3& c = rails_->cartPosition;
        cart.add("at", {c.x, c.y, c.z});
        cart.add("speed", rails_->cartSpeed);
        out.add("cart", cart);
    } else {
        out.addNull("cart");
    }
    const NetManager* net = netManager_.get();
    if (net && net->remoteKnown()) {
        const float* p = net->remotePosition();
        out.add("peer", {p[0], p[1], p[2]});
    } else {
        out.addNull("peer");
    }
    if (net) {
        StateReport pending;
        pending.add("blocks", net->pendingBlockChanges());
        pending.add("adds", net->pendingEntityAdds());
        pending.add("removes", net->pendingEntityRemovals());
        out.add("pending", pending);
        StateReport lan;
        lan.add("role", net->isHost() ? "host" : "join");
        lan.add("connected", net->isHost() ? net->clientServed() : !net->hostNotFound() && !net->setupFailed());
        lan.add("received", net->receivedChanges());
        lan.add("serving", net->serving());
        out.add("lan", lan);
    } else {
        out.addNull("pending");
        out.addNull("lan");
    }
}

void LandscapeScene::showSaveFailure(const SaveResult& failure) {
    if (hud_) hud_->showMessage("SAVE FAILED");
    postMessage("Saving " + failure.file + " failed: " + failure.reason);  // as standard error says it
}

void LandscapeScene::autosave() {
    SaveResult failure;
    const Autosaver::Outcome outcome = autosaver_->takeOutcome(&failure);
    if (outcome == Autosaver::Outcome::Saved) postMessage("World saved");
    if (outcome == Autosaver::Outcome::Failed) showSaveFailure(failure);
    if (autosaver_->update(ticks()) && worldToKeep()) autosaver_->start(takeSnapshot());
}

}  // namespace tov
