/*
 * Turns the scene's floor and obstacle components into world-space boxes and hands them to the
 * navigation world to bake. A rebuild, asked for by an operation, by code or at start, walks the
 * object tree from each root, converts components through NavBoxOf, then passes the boxes and a
 * copy of the fields to NavigationWorld::Build. The builder keeps no mesh itself.
 */
#include "platform/nav/NavMeshBuilder.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/nav/NavTypes.h"
#include "platform/nav/NavigationWorld.h"

namespace gym {

namespace {

// Appends a box for each enabled T on this one object; children are left to Walk. An unusable
// component costs only its own box, so the build goes on without it. The scratch vector is cleared
// here and shared by the whole walk, which saves an allocation per object.
template <class T>
void Collect(const SceneObject& object, std::vector<NavBox>& out, std::vector<T*>& scratch) {
    scratch.clear();
    object.GetAll<T>(scratch);
    for (const T* c : scratch) {
        if (!c->IsEnabled()) continue;
        NavBox      box;
        std::string error;
        if (NavBoxOf(object, c->size, c->center, box, error)) {
            out.push_back(std::move(box));
        } else {
            Log::Error(std::string(T::kTypeName) + " on " + object.Path() + ": " + error +
                       "; left out of the mesh");
        }
    }
}

// Walks the active part of the tree. Activity is read from the objects' own flags, so a build
// during scene start-up also sees the objects whose turn to wake has not come yet.
void Walk(const SceneObject& object, NavGeometry& out, std::vector<NavFloor*>& floors,
          std::vector<NavObstacle*>& obstacles) {
    // Returning here skips the whole subtree, so an active child under an inactive parent adds
    // nothing.
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    Collect(object, out.floors, floors);
    Collect(object, out.obstacles, obstacles);
    for (size_t i = 0; i < object.ChildCount(); ++i) Walk(*object.Child(i), out, floors, obstacles);
}

} // namespace

void GatherNavGeometry(const Scene& scene, NavGeometry& out) {
    out.floors.clear();
    out.obstacles.clear();
    std::vector<NavFloor*>    floors;
    std::vector<NavObstacle*> obstacles;
    for (size_t i = 0; i < scene.RootCount(); ++i) Walk(*scene.Root(i), out, floors, obstacles);
}

void NavMeshBuilder::Describe(FieldVisitor& v) {
    v.Field("cellSize", cellSize).Min(0.02f).Max(1.0f);
    v.Field("cellHeight", cellHeight).Min(0.01f).Max(1.0f);
    v.Field("agentRadius", agentRadius).Min(0.0f).Max(5.0f);
    v.Field("agentHeight", agentHeight).Min(0.1f).Max(10.0f);
    v.Field("agentMaxClimb", agentMaxClimb).Min(0.0f).Max(5.0f);
    v.Field("agentMaxSlope", agentMaxSlope).Min(0.0f).Max(89.0f);
    v.Field("buildOnStart", buildOnStart);
    v.Op<&NavMeshBuilder::RebuildOperation>("Rebuild");
}

void NavMeshBuilder::OnStart() {
    if (buildOnStart) Rebuild();
}

NavBuildSettings NavMeshBuilder::Settings() const {
    NavBuildSettings s;
    s.cellSize      = cellSize;
    s.cellHeight    = cellHeight;
    s.agentRadius   = agentRadius;
    s.agentHeight   = agentHeight;
    s.agentMaxClimb = agentMaxClimb;
    s.agentMaxSlope = agentMaxSlope;
    return s;
}

bool NavMeshBuilder::Rebuild() {
    Scene*           scene = Object().GetScene();
    NavigationWorld* world = scene ? scene->System<NavigationWorld>() : nullptr;
    if (!world || !scene) {
        Log::Error("NavMeshBuilder on " + Object().Path() +
                   ": no navigation system is installed; nothing was built");
        return false;
    }
    NavGeometry geometry;
    GatherNavGeometry(*scene, geometry);
    // The path only labels Build's error message. Build swaps the mesh in after baking and query
    // setup succeed, so false leaves the old one in use.
    return world->Build(geometry, Settings(), Object().Path());
}

} // namespace gym
