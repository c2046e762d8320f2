/*
 * Moves components through creation, activation, start and destruction, and maintains the flat
 * lists that dispatches read. Trees enter through Adopt; OnObjectAdded registers their components
 * and, in a live scene, activates them, and Activate queues the start that RunPendingStarts
 * delivers later. Destroy blanks list slots and parks the tree in the graveyard, and Reclaim frees
 * it and closes the gaps. Notifications may change the tree in the middle of a walk, so the
 * lifecycle walks use collected lists and test the state flags again as they go.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/scene/Listeners.h"
#include "platform/scene/Template.h"

namespace gym {

Scene::Scene(std::string name) : m_name(std::move(name)) {}

Scene::Scratch::Scratch(Scene& scene)
    : list([&scene]() -> std::vector<SceneObject*>& {
          // The depth counts the lists in use, so a nested walk gets a list of its own. With one
          // list made and in use, the next walk adds a second at index 1 and the depth becomes 2.
          // Each list sits behind a pointer, so growing the pool does not move one that an outer
          // walk is reading.
          if (scene.m_scratchDepth == scene.m_scratch.size()) {
              scene.m_scratch.push_back(std::make_unique<std::vector<SceneObject*>>());
          }
          return *scene.m_scratch[scene.m_scratchDepth++];
      }()),
      m_scene(scene) {}

Scene::Scratch::~Scratch() {
    // Clearing keeps the capacity for the next walk. Because the depth is a plain counter, leases
    // have to end in reverse order, as nested locals do.
    list.clear();
    --m_scene.m_scratchDepth;
}

Scene::~Scene() { Clear(); }

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    return Adopt(std::make_unique<SceneObject>(std::move(name)), parent);
}

SceneObject& Scene::Adopt(std::unique_ptr<SceneObject> root, SceneObject* parent) {
    SceneObject& object = *root;
    // A parent that is destroyed or belongs to another scene is passed over, and the object
    // becomes a root instead.
    if (parent && parent->m_scene == this && !parent->m_destroyed) {
        parent->AttachChild(std::move(root), parent->m_children.size());
    } else {
        root->m_parent = nullptr;
        root->PoseChanged();
        m_roots.push_back(std::move(root));
    }
    OnObjectAdded(object);
    return object;
}

void Scene::OnObjectAdded(SceneObject& root) {
    {
        Scratch subtree(*this);
        CollectSubtree(root, subtree.list);
        for (SceneObject* o : subtree.list) {
            o->m_scene = this;
            // Registration covers the whole subtree before any notification runs, and happens even
            // when the scene is not live yet, so GoLive only has to activate.
            for (auto& c : o->m_components) Register(*c);
        }
    }
    if (!m_live) return;
    // Objects destroyed by a notification stay in memory until the end of the frame, so the
    // list may hold them: they are skipped.
    Scratch changed(*this);
    RefreshHierarchy(root, changed.list);
    for (SceneObject* o : changed.list) {
        if (o->m_destroyed || !o->m_activeInHierarchy) continue;
        // Indexed, with the size read again each time, because OnCreate or OnActivate may add
        // components and reallocate the vector.
        for (size_t i = 0; i < o->m_components.size(); ++i) Activate(*o->m_components[i]);
    }
}

void Scene::GoLive() {
    if (m_live) return;
    m_live = true;
    // The whole scene is marked active first, so a component waking early (a manager that
    // builds the navigation mesh when created) already sees every active object.
    std::vector<SceneObject*> changed;
    for (auto& r : m_roots) RefreshHierarchy(*r, changed);
    // Held as refs, since a component waking up may destroy objects further down the list; those
    // read as null.
    std::vector<Ref<SceneObject>> order(changed.begin(), changed.end());
    for (const Ref<SceneObject>& o : order) {
        SceneObject* obj = o.Get();
        if (!obj || !obj->m_activeInHierarchy) continue;
        for (size_t i = 0; i < obj->m_components.size(); ++i) Activate(*obj->m_components[i]);
    }
}

void Scene::Register(Component& c) {
    if (c.m_flatIndex != 0) return;
    m_components.push_back(&c);
    // Stored positions are one-based, so 0 can mean "not listed": the first component gets 1 and
    // sits in slot 0.
    c.m_flatIndex       = static_cast<uint32_t>(m_components.size());
    const uint8_t calls = c.FrameCalls();
    for (size_t k = 0; k < kFrameCallKinds; ++k) {
        if ((calls & (1u << k)) == 0) continue;
        m_calls[k].push_back(&c);
        c.m_callIndex[k] = static_cast<uint32_t>(m_calls[k].size());
    }
}

void Scene::Activate(Component& c) {
    // Makes repeated calls harmless, so callers need not check whether the component is already
    // active.
    if (c.m_destroyed || !c.m_enabled || c.m_activeNotified) return;
    SceneObject& o = *c.m_object;
    if (!o.m_activeInHierarchy) return;
    if (!c.m_created) {
        c.m_created = true;
        c.OnCreate();
        // OnCreate may have switched the object or the component off.
        if (c.m_destroyed || !c.m_enabled || !o.m_activeInHierarchy) return;
    }
    // Set before the notifications, so a nested Activate stops at the guard above and a Deactivate
    // from inside OnActivate still takes effect.
    c.m_activeNotified = true;
    Listeners::Apply(c, Listeners::Mode::Connect);
    c.OnActivate();
    // The systems of the type hear of it last, as when components enrolled at the end of
    // their own OnActivate.
    if (m_services && c.m_activeNotified && !c.m_destroyed) m_services->Activated(c);
    // The queued flag keeps a component that is switched off and on again before its start from
    // entering the queue twice.
    if (!c.m_started && !c.m_startQueued && !c.m_destroyed) {
        c.m_startQueued = true;
        m_pendingStart.emplace_back(&c);
    }
}

void Scene::Deactivate(Component& c) {
    if (!c.m_activeNotified) return;
    // Cleared first, so a Deactivate nested in one of the calls below returns at once.
    c.m_activeNotified = false;
    Listeners::Apply(c, Listeners::Mode::Disconnect);
    if (m_services) m_services->Deactivated(c);
    c.OnDeactivate();
}

void Scene::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const {
    out.push_back(&root);
    for (auto& child : root.m_children) CollectSubtree(*child, out);
}

// Lists only the objects whose effective state flips. Each parent is updated before its children,
// which read the new value. Nothing counts as active while the scene is not live, which is why
// GoLive sets its flag before calling this.
void Scene::RefreshHierarchy(SceneObject& root, std::vector<SceneObject*>& changed) {
    const bool parentActive = root.m_parent ? root.m_parent->m_activeInHierarchy : true;
    const bool active       = m_live && !root.m_destroyed && root.m_activeSelf && parentActive;
    if (active != root.m_activeInHierarchy) {
        root.m_activeInHierarchy = active;
        changed.push_back(&root);
    }
    for (auto& child : root.m_children) RefreshHierarchy(*child, changed);
}

void Scene::OnActiveChanged(SceneObject& object) {
    if (object.m_scene != this) return;
    Scratch changed(*this);
    RefreshHierarchy(object, changed.list);
    for (SceneObject* o : changed.list) {
        if (o->m_destroyed) continue;
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component& c = *o->m_components[i];
            // The current flag decides, not the one at collection time, as an earlier notification
            // in this loop may have switched the object back.
            if (o->m_activeInHierarchy) {
                Activate(c);
            } else {
                Deactivate(c);
            }
        }
    }
}

void Scene::OnComponentAdded(Component& component) {
    Register(component);
    if (m_live) Activate(component);
}

void Scene::OnComponentEnabledChanged(Component& component) {
    if (component.m_enabled) {
        Activate(component);
    } else {
        Deactivate(component);
    }
}

void Scene::Destroy(SceneObject& object) {
    if (object.m_destroyed || object.m_scene != this) return;
    Scratch                    lease(*this);
    std::vector<SceneObject*>& subtree = lease.list;
    CollectSubtree(object, subtree);
    // The whole subtree is marked before any notification, so a nested Destroy on any part of it
    // returns at the guard.
    for (SceneObject* o : subtree) o->m_destroyed = true;

    // Deactivate everything first, then destroy, so OnDestroy sees a quiet subtree.
    for (SceneObject* o : subtree) {
        o->m_activeInHierarchy = false;
        for (auto& c : o->m_components) Deactivate(*c);
    }
    for (SceneObject* o : subtree) {
        for (auto& c : o->m_components) {
            if (c->m_destroyed) continue;
            c->m_destroyed = true;
            // OnDestroy pairs with OnCreate: a component that was never active gets neither.
            if (c->m_created) c->OnDestroy();
            if (m_destroyHook) m_destroyHook->OnComponentDestroyed(*c);
            if (c->m_flatIndex != 0) {
                // The slot is blanked rather than erased, so a dispatch running over the list by
                // index neither skips nor repeats a component.
                m_components[c->m_flatIndex - 1] = nullptr;
                c->m_flatIndex                   = 0;
                ++m_deadComponents;
            }
            for (size_t k = 0; k < kFrameCallKinds; ++k) {
                if (c->m_callIndex[k] == 0) continue;
                m_calls[k][c->m_callIndex[k] - 1] = nullptr;
                c->m_callIndex[k]                 = 0;
            }
            c->Retire();
        }
        if (m_destroyHook) m_destroyHook->OnObjectDestroyed(*o);
        o->Retire();
    }
    // Only the top object is detached; its descendants go with it. The graveyard keeps the memory
    // valid for callers still on the stack.
    if (std::unique_ptr<SceneObject> owned = object.Detach()) {
        m_graveyard.push_back(std::move(owned));
    }
}

// Looping until no root is left also takes in roots that a notification creates during the
// teardown. Call it outside any dispatch, since it frees objects at once and empties the lists a
// dispatch indexes.
void Scene::Clear() {
    while (!m_roots.empty()) Destroy(*m_roots.back());
    m_graveyard.clear();
    m_components.clear();
    for (auto& list : m_calls) list.clear();
    m_deadComponents = 0;
    m_pendingStart.clear();
}

SceneObject* Scene::FindRoot(std::string_view name) const {
    for (const auto& r : m_roots) {
        if (r->m_name == name) return r.get();
    }
    return nullptr;
}

namespace {

// A search for a tag other than kUntagged looks below an object only where a tagged object is.
void CollectTagged(const SceneObject& o, std::string_view tag, bool all, std::vector<SceneObject*>& out) {
    if (!o.ActiveInHierarchy()) return;
    if (o.HasTag(tag)) out.push_back(const_cast<SceneObject*>(&o));
    // A zero count proves that no descendant carries a tag, so the whole branch can be skipped.
    if (!all && o.TaggedBelow() == 0) return;
    for (size_t i = 0; i < o.ChildCount(); ++i) CollectTagged(*o.Child(i), tag, all, out);
}

const SceneObject* FirstTagged(const SceneObject& o, std::string_view tag, bool all) {
    if (!o.ActiveInHierarchy()) return nullptr;
    if (o.HasTag(tag)) return &o;
    if (!all && o.TaggedBelow() == 0) return nullptr;
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        if (const SceneObject* found = FirstTagged(*o.Child(i), tag, all)) return found;
    }
    return nullptr;
}

void VisitAll(SceneObject& o, const std::function<void(SceneObject&)>& visit) {
    visit(o);
    for (size_t i = 0; i < o.ChildCount(); ++i) VisitAll(*o.Child(i), visit);
}

} // namespace

void Scene::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    out.clear();
    // Untagged objects are not included in the counts, so a search for them cannot prune and has
    // to visit every active branch.
    const bool all = tag == SceneObject::kUntagged;
    for (const auto& r : m_roots) CollectTagged(*r, tag, all, out);
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    const bool all = tag == SceneObject::kUntagged;
    for (const auto& r : m_roots) {
        if (const SceneObject* found = FirstTagged(*r, tag, all)) return const_cast<SceneObject*>(found);
    }
    return nullptr;
}

// The walk runs over the live root and child lists, so the visitor must not add, remove or reorder
// objects.
void Scene::ForEachObject(const std::function<void(SceneObject&)>& visit) const {
    for (const auto& r : m_roots) VisitAll(*r, visit);
}

bool Scene::RunPendingStarts() {
    bool ran = false;
    // Components activated by a start-up start in the same step, before their first frame.
    while (!m_pendingStart.empty()) {
        // Swapping leaves the queue free to take components activated by an OnStart without
        // disturbing the loop over the batch; the outer loop then picks those up.
        m_startBatch.swap(m_pendingStart);
        for (const Ref<Component>& ref : m_startBatch) {
            Component* c = ref.Get();
            if (!c) continue;
            // Cleared even when the start is skipped, so a component deactivated before its start
            // is queued again on its next activation.
            c->m_startQueued = false;
            if (c->m_started || !c->m_activeNotified) continue;
            c->m_started = true;
            ran          = true;
            c->OnStart();
        }
        m_startBatch.resize(0);
    }
    return ran;
}

// Must run between dispatches, because it moves list entries and frees objects that a running walk
// could still hold.
void Scene::Reclaim() {
    // Destroyed template copies go back to their template as spares when they kept its shape.
    for (std::unique_ptr<SceneObject>& root : m_graveyard) {
        if (root->m_source) root->m_source->OfferSpare(root);
    }
    m_graveyard.clear();
    if (m_deadComponents == 0) return;
    // Compacts in place and keeps creation order: [A, null, B] becomes [A, B], and B's one-based
    // index drops from 3 to 2.
    size_t out = 0;
    for (Component* c : m_components) {
        if (!c) continue;
        m_components[out++] = c;
        c->m_flatIndex      = static_cast<uint32_t>(out);
    }
    m_components.resize(out);
    for (size_t k = 0; k < kFrameCallKinds; ++k) {
        std::vector<Component*>& list = m_calls[k];
        size_t                   kept = 0;
        for (Component* c : list) {
            if (!c) continue;
            list[kept++]      = c;
            c->m_callIndex[k] = static_cast<uint32_t>(kept);
        }
        list.resize(kept);
    }
    m_deadComponents = 0;
}

} // namespace gym
