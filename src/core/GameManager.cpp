#include "core/GameManager.h"

#include <algorithm>

#include "core/AutoLoading.h"
#include "core/EventManager.h"
#include "core/LevelRule.h"
#include "core/Names.h"
#include "core/StoredKeys.h"
#include "platform/analytics/Analytics.h"
#include "platform/log/Log.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/scene/Listeners.h"
#include "platform/scene/Operations.h"
#include "platform/store/StoredSettings.h"

namespace gym {

namespace {

constexpr int32_t kMostZones = 100; // zones to buy before the exit appears; more is no level

} // namespace

void GameManager::Describe(FieldVisitor& v) {
    v.Field("navmesh", navmesh);
    v.Field("moneybalance", moneybalance);
    v.Field("zonesTemplates", zonesTemplates);
    v.Field("zonesHeadsTemplates", zonesHeadsTemplates);
    v.Field("zonesPlaceholdersTemplates", zonesPlaceholdersTemplates);
    v.Field("zonesFullTemplates", zonesFullTemplates);
    v.Field("zonesHeadsFullTemplates", zonesHeadsFullTemplates);
    v.Field("nextlevelTemplate", nextlevelTemplate);
    v.Field("initPlaceholder", initPlaceholder);
    v.Field("initTreadmill", initTreadmill);
    v.Field("maxnbractivatedzones", maxnbractivatedzones).Min(0).Max(kMostZones);
    v.State("isGameStarted", isGameStarted);
    v.State("isGameOver", isGameOver);
    v.State("currentLevel", currentLevel);
    v.State("maxsamezone", maxsamezone);
    v.State("currentZoneIndex", currentZoneIndex);
    v.State("nbrsamezone", nbrsamezone);
    v.State("nbractivatedzones", nbractivatedzones);
    v.State("spawnpos", spawnpos);
    v.State("openspots", openspots);
    v.Op<&GameManager::GameRestart>("GameRestart");
    v.Op<&GameManager::LevelSuccess>("LevelSuccess");
}

void GameManager::OnCreate() {
    currentLevel      = StoredLevel();
    nbractivatedzones = StoredZoneCount();
    // The zones bought before a relaunch come back before anyone looks for machines; the
    // rebuild ends with the one navigation-mesh build of the level start.
    RebuildZones();
    // A level's load is a moment nobody waits on a frame: the store folds its journal now
    // rather than inside a coin's save later.
    StoredSettings::Settle();
}

void GameManager::Listen(Listeners& l) {
    l.On<&GameManager::StartGame>(EventManager::OnGameStart());
    l.On<&GameManager::GameRestart>(EventManager::OnGameRestart());
    l.On<&GameManager::LevelSuccess>(EventManager::OnLevelSuccess());
    l.On<&GameManager::GameOver>(EventManager::OnLevelFail());
    l.On<&GameManager::SpawnNewZone>(EventManager::OnSpawnNewZone());
    l.On<&GameManager::NewMachine>(EventManager::OnNewMachine());
}

void GameManager::OnStart() { Analytics::GameStarted(); }

void GameManager::OnQuit() { Analytics::GameFinished(static_cast<float>(moneybalance)); }

void GameManager::StartGame() {
    isGameStarted = true;
    // The held steps run now, each through the ordinary gate: a flag set meanwhile skips it.
    std::vector<HeldHelp> held;
    held.swap(heldHelp);
    for (const HeldHelp& h : held) ShowHelpOnce(*h.flag, *h.step);
}

void GameManager::HoldHelp(const StoredKey& flag, Event<>& step) {
    for (const HeldHelp& h : heldHelp) {
        if (h.flag->name == flag.name) return;
    }
    heldHelp.push_back({&flag, &step});
}

void GameManager::GameOver() { isGameOver = true; }

void GameManager::GameRestart() {
    currentLevel = StoredLevel();
    if (Engine* engine = Engine::Current()) {
        engine->LoadScene(LevelSceneName(LevelSceneNumber(currentLevel)));
    }
}

void GameManager::LevelSuccess() {
    nbractivatedzones = 0;
    currentLevel      = NextLevel(currentLevel);
    for (const StoredKey& key : keys::kLevelResetKeys) {
        StoredSettings::Set(key.name, key.name == keys::CURRENT_LEVEL.name ? currentLevel : 0);
    }
    StoredSettings::Save();
}

// ---------------------------------------------------------------------------------------------
// Zones

int32_t GameManager::StoredZoneCount() const {
    const int32_t stored = Load(keys::ACTIVATED_ZONES);
    // Only an edited or damaged store holds these: the walk never counts below 0, and it ends
    // at the exit, placed once the level's zones are bought.
    if (stored < 0) {
        Log::Error("stored ACTIVATED_ZONES " + std::to_string(stored) + " is below 0; taking 0");
        return 0;
    }
    const int32_t holds = std::max(0, maxnbractivatedzones);
    if (stored > holds) {
        Log::Error("stored ACTIVATED_ZONES " + std::to_string(stored) +
                   " is more than the level holds; taking " + std::to_string(holds));
        return holds;
    }
    return stored;
}

const Template* GameManager::At(const std::vector<TemplateRef>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].Get();
}

SceneObject* GameManager::Place(const Template* piece) {
    if (!piece) {
        Log::Error("GameManager: no zone template for kind " + std::to_string(currentZoneIndex));
        return nullptr;
    }
    return &Instantiate(*piece, spawnpos, IdentityRotation());
}

void GameManager::NewMachine(SceneObject*) {
    std::vector<SceneObject*> placeholders;
    FindAllWithTag(tags::MACHINEPLACEHOLDER, placeholders);
    if (placeholders.empty()) {
        SpawnNextPlaceHolder();
    } else {
        // The new machine's body is an obstacle customers must walk around from now on.
        RebuildNavMesh();
    }
}

void GameManager::SpawnNextPlaceHolder() {
    if (nbrsamezone < maxsamezone) {
        StepBack(nbrsamezone == 1 ? 7.5f : 5.0f);
        Place(At(zonesPlaceholdersTemplates, currentZoneIndex));
    } else {
        const int32_t kinds = static_cast<int32_t>(zonesTemplates.size());
        currentZoneIndex    = kinds > 0 ? (currentZoneIndex + 1) % kinds : 0;
        StepBack(5.0f);
        if (nbractivatedzones == maxnbractivatedzones) {
            Place(nextlevelTemplate.Get());
        } else {
            Place(At(zonesPlaceholdersTemplates, currentZoneIndex));
        }
    }
    RebuildNavMesh();
}

void GameManager::SpawnNewZone(Vec3) {
    nbractivatedzones += 1;
    // The new zone is the area being built now: nothing of it is bought or paid yet. One save.
    StoredSettings::Set(keys::ACTIVATED_ZONES.name, nbractivatedzones);
    StoredSettings::Set(keys::BOUGHT_SPOTS.name, 0);
    for (const StoredKey& paid : keys::kSpotPaid) StoredSettings::Set(paid.name, 0);
    StoredSettings::Set(keys::ZONE_PAID.name, 0);
    StoredSettings::Save();
    const Template* piece;
    if (nbrsamezone > 2) { // a new kind begins with its head piece
        Log::Info("HEAD : " + std::to_string(nbractivatedzones));
        nbrsamezone = 1;
        StepBack(2.5f);
        piece = At(zonesHeadsTemplates, currentZoneIndex);
    } else {
        piece = At(zonesTemplates, currentZoneIndex);
        nbrsamezone += 1;
    }
    Place(piece);
    FindOpenSpots();
    RebuildNavMesh();
}

void GameManager::RebuildZones() {
    nbrsamezone = 1;
    if (nbractivatedzones >= 1) {
        if (SceneObject* placeholder = initPlaceholder.Get()) placeholder->SetActive(false);
        if (SceneObject* treadmill = initTreadmill.Get()) treadmill->SetActive(true);
    }
    const int32_t kinds = static_cast<int32_t>(zonesTemplates.size());
    for (int32_t i = 0; i < nbractivatedzones; ++i) {
        const bool last = i == nbractivatedzones - 1;
        if (nbrsamezone < maxsamezone) {
            StepBack(nbrsamezone == 1 ? 7.5f : 5.0f);
            Place(At(last ? zonesTemplates : zonesFullTemplates, currentZoneIndex));
            nbrsamezone += 1;
        } else {
            nbrsamezone      = 1;
            currentZoneIndex = kinds > 0 ? (currentZoneIndex + 1) % kinds : 0;
            StepBack(7.5f);
            Place(At(last ? zonesHeadsTemplates : zonesHeadsFullTemplates, currentZoneIndex));
        }
    }
    FindOpenSpots();
    RestoreBoughtSpots();
}

// ---------------------------------------------------------------------------------------------
// Paid work in the area being built

void GameManager::FindOpenSpots() {
    std::vector<SceneObject*> found;
    FindAllWithTag(tags::MACHINEPLACEHOLDER, found);
    openspots.assign(found.begin(), found.end());
    if (openspots.size() > static_cast<size_t>(keys::kKeptSpots)) {
        Log::Error("GameManager: the area being built has " + std::to_string(openspots.size()) +
                   " machine spots; what is paid into those past the " + std::to_string(keys::kKeptSpots) +
                   "th is not kept across a relaunch");
    }
}

int32_t GameManager::SpotSlot(const SceneObject& spot) const {
    for (size_t i = 0; i < openspots.size() && i < static_cast<size_t>(keys::kKeptSpots); ++i) {
        if (openspots[i].Get() == &spot) return static_cast<int32_t>(i);
    }
    return -1;
}

const StoredKey* GameManager::PaidKeyOf(const SceneObject& spot) const {
    const int32_t slot = SpotSlot(spot);
    return slot < 0 ? nullptr : &keys::kSpotPaid[static_cast<size_t>(slot)];
}

void GameManager::SpotBought(const SceneObject& spot) {
    const int32_t slot = SpotSlot(spot);
    if (slot < 0) return;
    StoredSettings::Set(keys::BOUGHT_SPOTS.name, Load(keys::BOUGHT_SPOTS) | (1 << slot));
    StoredSettings::Set(keys::kSpotPaid[static_cast<size_t>(slot)].name, 0);
    StoredSettings::Save();
}

// A relaunch: the spots stored as bought are built again, quietly (no effect, no sound, no
// events: the spawner's start-up finds the machines like the others). When every spot of the
// area is bought, the next zone spot or the exit stood there too. One navigation-mesh build.
void GameManager::RestoreBoughtSpots() {
    const int32_t count  = static_cast<int32_t>(std::min<size_t>(openspots.size(), keys::kKeptSpots));
    const int32_t all    = (1 << count) - 1;
    int32_t       bought = Load(keys::BOUGHT_SPOTS);
    if (bought < 0 || (bought & ~all) != 0) {
        Log::Error("stored BOUGHT_SPOTS " + std::to_string(bought) +
                   " names spots the area being built does not have (" + std::to_string(count) +
                   "); taking " + std::to_string(bought < 0 ? 0 : bought & all));
        bought = bought < 0 ? 0 : bought & all;
    }
    for (int32_t i = 0; i < count; ++i) {
        SceneObject* spot = openspots[static_cast<size_t>(i)].Get();
        if ((bought & (1 << i)) == 0 || !spot) continue;
        if (spot == initPlaceholder.Get()) {
            // The starting spot has its machine standing by in the scene.
            spot->SetActive(false);
            if (SceneObject* treadmill = initTreadmill.Get()) treadmill->SetActive(true);
            continue;
        }
        OperationInfo build;
        if (Component* seller = FindOperationOn(*spot, kBuildBought, build)) {
            build.invoke(*seller, 0);
        } else {
            Log::Error("GameManager: the bought spot " + spot->Path() + " has no " +
                       std::string(kBuildBought));
        }
    }
    if (count > 0 && bought == all) {
        SpawnNextPlaceHolder(); // rebuilds the navigation mesh
    } else {
        RebuildNavMesh();
    }
}

void GameManager::RebuildNavMesh() {
    if (NavMeshBuilder* builder = navmesh.Get()) builder->Rebuild();
}

} // namespace gym
