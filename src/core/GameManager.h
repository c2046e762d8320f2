// GameManager: the level scene's manager of the game as a whole. It knows the level number,
// mirrors the money balance for those who read it, marks the game started or over, picks and
// loads the level scene on a restart, clears the per-level progress when a level is won, and
// grows the gym zone by zone as placeholders are bought.
#pragma once

#include <vector>

#include "core/StoredKeys.h"
#include "platform/math/Math.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Singleton.h"

namespace gym {

class NavMeshBuilder;

class GameManager : public Singleton<GameManager> {
public:
    static constexpr std::string_view kTypeName = "GameManager";

    // Flow.
    Ref<NavMeshBuilder> navmesh;               ///< the level's navigation-mesh builder
    bool                isGameStarted = false; ///< set by the first tap on the main menu
    bool                isGameOver    = false;
    int32_t             moneybalance  = 0; ///< mirror of the HUD's balance
    int32_t             currentLevel  = 1; ///< stored level number, read when created

    // Zones: one entry per zone kind in each template array.
    std::vector<TemplateRef>      zonesTemplates;             ///< regular zone piece of each kind
    std::vector<TemplateRef>      zonesHeadsTemplates;        ///< head piece of each kind
    std::vector<TemplateRef>      zonesPlaceholdersTemplates; ///< zone pay-in placeholder of each kind
    std::vector<TemplateRef>      zonesFullTemplates;         ///< regular piece with its machines built
    std::vector<TemplateRef>      zonesHeadsFullTemplates;    ///< head piece with its machines built
    TemplateRef                   nextlevelTemplate;          ///< the level-exit pay-in placeholder
    Ref<SceneObject>              initPlaceholder;            ///< starting machine placeholder
    Ref<SceneObject>              initTreadmill;              ///< the machine it builds
    int32_t                       maxnbractivatedzones = 5;   ///< zones bought when the exit is placed [>= 0]
    int32_t                       maxsamezone          = 3;   ///< slots of a kind (fixed, not a scene field)
    int32_t                       currentZoneIndex     = 0;   ///< current zone kind
    int32_t                       nbrsamezone          = 1;   ///< slot counter within the kind
    int32_t                       nbractivatedzones    = 0;   ///< zones bought in this level
    Vec3                          spawnpos{0.0f};             ///< where the last piece went, world units
    std::vector<Ref<SceneObject>> openspots; ///< spots of the area being built, in scene order

    void Describe(FieldVisitor& v) override;

    void OnCreate() override;
    void Listen(Listeners& l) override;
    void OnStart() override;
    void OnQuit() override;

    void StartGame();
    bool IsGameStarted() const { return isGameStarted; }
    // A help step that came before play began: it runs (if its flag still reads 0) when the
    // game starts, in the order the steps came.
    void    HoldHelp(const StoredKey& flag, Event<>& step);
    size_t  HeldHelpCount() const { return heldHelp.size(); }
    void    GameOver();
    bool    IsGameOver() const { return isGameOver; }
    void    GameRestart();
    void    SetBalance(int32_t nbr) { moneybalance = nbr; }
    int32_t GetBalance() const { return moneybalance; }
    void    LevelSuccess();

    void SpawnNewZone(Vec3 pos);
    void NewMachine(SceneObject* go);

    // The machine and fridge spots of the area being built (the newest zone piece, or the
    // starting area before any zone is bought) keep what was paid into them and whether they
    // are bought in the store, each under its place in that area. The key of `spot`'s paid
    // amount, or none when it is not one of them.
    const StoredKey* PaidKeyOf(const SceneObject& spot) const;
    // `spot` has been bought: stored at once, its paid amount cleared.
    void SpotBought(const SceneObject& spot);

    // The name of the operation a spot declares that builds what it sells at once, quietly,
    // for a relaunch that finds the spot bought.
    static constexpr std::string_view kBuildBought = "BuildBought";

private:
    struct HeldHelp {
        const StoredKey* flag;
        Event<>*         step;
    };
    std::vector<HeldHelp> heldHelp; // help steps waiting for the game to start

    void                   SpawnNextPlaceHolder();
    void                   RebuildZones();
    int32_t                StoredZoneCount() const;
    void                   RebuildNavMesh();
    void                   StepBack(float distance) { spawnpos -= kWorldForward * distance; }
    static const Template* At(const std::vector<TemplateRef>& list, int32_t index);
    SceneObject*           Place(const Template* piece);
    int32_t                SpotSlot(const SceneObject& spot) const;
    void                   FindOpenSpots();
    void                   RestoreBoughtSpots();
};

} // namespace gym
