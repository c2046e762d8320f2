/*
 * Makes deep copies of object trees and refills retired copies in place. Both ways run in two
 * passes: the first walks the source tree, fills in objects and components and records which
 * source handle became which copy handle; the second visits the fields of the copied components
 * and swaps recorded handles. The working lists are shared by every copy, so one copy must finish
 * before the next begins. Template keeps the retired trees, and TemplateLibrary owns the templates
 * by name.
 */
#include "platform/scene/Template.h"

#include <algorithm>
#include <bit>

namespace gym {

namespace {

// From handles in the source tree to handles in the copy. Copies of templates are small (tens of
// entries) and made often: a reused list searched from the end beats a hash table. The interface
// is copied whole at each level load (hundreds of entries), and so is a customer: past
// kListed entries the pairs are also indexed in an open-addressing table whose slots are kept
// between copies and emptied by a generation count, so that a copy stays linear in its size and
// allocates nothing once the table has grown to the largest copy. Copying never runs game code,
// so one map serves every copy.
class HandleMap {
public:
    void Clear() {
        m_pairs.clear();
        if (m_indexed) NextGeneration();
        m_indexed = false;
    }
    // Up to 64 pairs stay a plain list. The 65th builds the index with 512 slots (256 is less than
    // 4 * 65 = 260, so it doubles once), and the 257th pair makes it grow again, to 2048.
    void Add(HandleId from, HandleId to) {
        m_pairs.emplace_back(from, to);
        if (m_pairs.size() <= kListed) return;
        if (!m_indexed || 2 * m_pairs.size() > m_slots.size()) {
            Reindex();
        } else {
            Insert(m_pairs.size() - 1);
        }
    }
    const HandleId* Find(HandleId from) const {
        if (m_indexed) {
            const uint64_t key = Key(from);
            // Ends because the table is at most half full, so probing meets a free slot. A free
            // slot proves the key absent: pairs are not removed one by one, so no gap can open in
            // a probe run.
            for (size_t at = Home(key);; at = (at + 1) & (m_slots.size() - 1)) {
                const Slot& slot = m_slots[at];
                if (slot.generation != m_generation) return nullptr;
                if (Key(m_pairs[slot.pair].first) == key) return &m_pairs[slot.pair].second;
            }
        }
        for (auto it = m_pairs.rbegin(); it != m_pairs.rend(); ++it) {
            if (it->first == from) return &it->second;
        }
        return nullptr;
    }

private:
    struct Slot {
        uint32_t generation = 0; // a slot is taken only when it matches m_generation
        uint32_t pair       = 0; // index into m_pairs
    };

    static constexpr size_t kListed = 64;
    // Packs both halves of the handle, so a reused index with another generation is a different
    // key: index 3, generation 2 gives 0x0000000300000002.
    static uint64_t         Key(HandleId id) { return (uint64_t{id.index} << 32) | id.generation; }
    // Keeps the top bits of the product, as many as the table size needs: with 512 slots m_shift
    // is 55, which leaves 9 bits, 0 to 511. The size must stay a power of two for this and for the
    // wrap-around mask.
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift); }

    void NextGeneration() {
        if (++m_generation == 0) { // wrapped: every old stamp could match again
            std::fill(m_slots.begin(), m_slots.end(), Slot{});
            // Starts at 1, since 0 is the stamp of an empty slot.
            m_generation = 1;
        }
    }
    // The first pair of a key stays, as the first entry of a hash map would.
    void Insert(size_t pair) {
        const uint64_t key = Key(m_pairs[pair].first);
        for (size_t at = Home(key);; at = (at + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[at];
            if (slot.generation != m_generation) {
                slot = Slot{m_generation, static_cast<uint32_t>(pair)};
                return;
            }
            if (Key(m_pairs[slot.pair].first) == key) return;
        }
    }
    // Indexes every pair, first growing the table to keep it at most half full.
    void Reindex() {
        if (2 * m_pairs.size() > m_slots.size()) {
            size_t size = 256;
            while (size < 4 * m_pairs.size()) size *= 2;
            m_slots.assign(size, Slot{});
            m_generation = 1;
            m_shift      = 64 - static_cast<unsigned>(std::countr_zero(size));
        } else {
            NextGeneration();
        }
        m_indexed = true;
        for (size_t i = 0; i < m_pairs.size(); ++i) Insert(i);
    }

    std::vector<std::pair<HandleId, HandleId>> m_pairs;
    std::vector<Slot>                          m_slots;
    uint32_t                                   m_generation = 1;
    unsigned                                   m_shift      = 56;
    bool                                       m_indexed    = false;
};

} // namespace

// `copies` does not own its components; they belong to the tree being made and are listed for the
// second pass.
struct TemplateCopier::Scratch {
    HandleMap               map;
    std::vector<Component*> copies;
};

namespace {

using CopyScratch = TemplateCopier::Scratch;

void CopyHeader(SceneObject& copy, const SceneObject& source) {
    copy.SetName(source.Name());
    copy.SetTag(source.Tag());
    copy.SetActive(source.ActiveSelf());
    copy.SetLocalPosition(source.LocalPosition());
    copy.SetLocalRotation(source.LocalRotation());
    copy.SetLocalScale(source.LocalScale());
}

// Destroyed components and children are left out and get no entry in the map, so a reference to
// one of them is not re-pointed. References wait for RepointAll because a component may name an
// object further on in the tree that has no copy yet.
std::unique_ptr<SceneObject> CopyTree(const SceneObject& source, CopyScratch& scratch) {
    auto copy = std::make_unique<SceneObject>(source.Name());
    CopyHeader(*copy, source);
    scratch.map.Add(source.Handle(), copy->Handle());
    for (size_t i = 0; i < source.ComponentCount(); ++i) {
        const Component* original = source.ComponentAt(i);
        if (original->IsDestroyed()) continue;
        std::unique_ptr<Component> clone = original->Clone();
        scratch.map.Add(original->Handle(), clone->Handle());
        scratch.copies.push_back(clone.get());
        copy->AddComponent(std::move(clone));
    }
    for (size_t i = 0; i < source.ChildCount(); ++i) {
        const SceneObject* child = source.Child(i);
        if (child->IsDestroyed()) continue;
        copy->AdoptChild(CopyTree(*child, scratch));
    }
    return copy;
}

// Re-points references that named something inside the source tree.
class Repointer final : public FieldVisitor {
public:
    // Holds the map by reference, so the map must outlive the visitor.
    explicit Repointer(const HandleMap& map) : m_map(map) {}

    void Visit(const FieldInfo& field) override {
        if (field.kind != FieldKind::Object && field.kind != FieldKind::Component) return;
        if (field.isArray) {
            const size_t n = field.arraySize(field.value);
            for (size_t i = 0; i < n; ++i) Repoint(field.Element(i));
        } else {
            Repoint(field);
        }
    }

private:
    // A handle without an entry names something outside the source tree, or nothing, and stays as
    // it is. Component references go through the field's own accessors, since their exact type is
    // not known here.
    void Repoint(const FieldInfo& f) const {
        if (f.kind == FieldKind::Object) {
            auto& ref = *static_cast<Ref<SceneObject>*>(f.value);
            if (const HandleId* to = m_map.Find(ref.Id())) ref = Ref<SceneObject>::FromId(*to);
        } else if (const HandleId* to = m_map.Find(f.getHandle(f.value))) {
            f.setHandle(f.value, *to);
        }
    }

    const HandleMap& m_map;
};

// Clears on entry, not on exit, and keeps the capacity of the lists. A call made while a copy is
// under way would wipe that copy's entries.
CopyScratch& FreshScratch() {
    static CopyScratch scratch;
    scratch.map.Clear();
    scratch.copies.clear();
    return scratch;
}

void RepointAll(CopyScratch& scratch) {
    Repointer repointer(scratch.map);
    for (Component* c : scratch.copies) c->Describe(repointer);
}

} // namespace

// Takes ownership of `root`, which must not be null: Root() and the copying of spares dereference
// it.
Template::Template(std::string name, std::unique_ptr<SceneObject> root)
    : m_name(std::move(name)), m_root(std::move(root)) {}

std::unique_ptr<SceneObject> TemplateCopier::Copy(const SceneObject& source) {
    CopyScratch&                 scratch = FreshScratch();
    std::unique_ptr<SceneObject> root    = CopyTree(source, scratch);
    RepointAll(scratch);
    return root;
}

// Compares counts, component types in order and children recursively; names and values may differ.
// The counts come first because the loops below dereference both sides at the same index.
bool TemplateCopier::SameShape(const SceneObject& copy, const SceneObject& source) {
    if (copy.ChildCount() != source.ChildCount() || copy.ComponentCount() != source.ComponentCount()) {
        return false;
    }
    for (size_t i = 0; i < copy.ComponentCount(); ++i) {
        const Component* mine   = copy.ComponentAt(i);
        const Component* theirs = source.ComponentAt(i);
        if (mine->TypeName() != theirs->TypeName() || !mine->IsReassignable()) return false;
    }
    for (size_t i = 0; i < copy.ChildCount(); ++i) {
        if (!SameShape(*copy.Child(i), *source.Child(i))) return false;
    }
    return true;
}

// Walks both trees in step without checking for null, so SameShape must have held for them. Renew
// runs before Handle() is read, so the map gets the handle the object has from now on. The scene
// pointer is cleared before CopyHeader, so its setters work on an object outside every scene.
void TemplateCopier::RefillTree(SceneObject& spare, const SceneObject& source, Scratch& scratch) {
    spare.Renew();
    spare.m_id                = SceneObject::NextId();
    spare.m_destroyed         = false;
    spare.m_activeInHierarchy = false;
    spare.m_scene             = nullptr;
    spare.m_source            = nullptr;
    CopyHeader(spare, source);
    scratch.map.Add(source.Handle(), spare.Handle());
    for (size_t i = 0; i < spare.ComponentCount(); ++i) {
        Component&       c        = *spare.ComponentAt(i);
        const Component& original = *source.ComponentAt(i);
        c.Renew();
        c.AssignFrom(original);
        // Cleared after AssignFrom, so whatever the assignment does to these fields, the component
        // ends up as not yet created, started or destroyed.
        c.m_created        = false;
        c.m_activeNotified = false;
        c.m_started        = false;
        c.m_startQueued    = false;
        c.m_destroyed      = false;
        c.m_flatIndex      = 0;
        scratch.map.Add(original.Handle(), c.Handle());
        scratch.copies.push_back(&c);
    }
    for (size_t i = 0; i < spare.ChildCount(); ++i) RefillTree(*spare.Child(i), *source.Child(i), scratch);
}

void TemplateCopier::Refill(SceneObject& spare, const SceneObject& source) {
    CopyScratch& scratch = FreshScratch();
    RefillTree(spare, source, scratch);
    RepointAll(scratch);
}

// Moves from `copy` only when it returns true; on refusal the caller still owns the tree. A spare
// keeps its old values until it is refilled.
bool Template::OfferSpare(std::unique_ptr<SceneObject>& copy) const {
    if (!copy || m_spares.size() >= kMaxSpares || !TemplateCopier::SameShape(*copy, *m_root)) return false;
    m_spares.push_back(std::move(copy));
    return true;
}

// Reserve(300) with 10 spares held is cut to 256 and makes 246 copies. The first copy is tested
// before it is stored: if it fails, further copies would fail as well, so none are made.
void Template::Reserve(size_t count) const {
    count = std::min(count, kMaxSpares);
    if (m_spares.size() >= count) return;
    std::unique_ptr<SceneObject> first = TemplateCopier::Copy(*m_root);
    if (!TemplateCopier::SameShape(*first, *m_root)) return;
    m_spares.reserve(count);
    m_spares.push_back(std::move(first));
    while (m_spares.size() < count) m_spares.push_back(TemplateCopier::Copy(*m_root));
}

// Hands out the spare stored last, or null when there is none. It may still hold the values of its
// former use, so it needs TemplateCopier::Refill before it enters a scene.
std::unique_ptr<SceneObject> Template::TakeSpare() const {
    if (m_spares.empty()) return nullptr;
    std::unique_ptr<SceneObject> spare = std::move(m_spares.back());
    m_spares.pop_back();
    return spare;
}

// Adding under a name already present destroys the old template and its spares, so pointers from
// an earlier Find become invalid. The key is copied from `name` before the string is moved on.
Template& TemplateLibrary::Add(std::string name, std::unique_ptr<SceneObject> root) {
    auto& slot = m_templates[name];
    slot       = std::make_unique<Template>(std::move(name), std::move(root));
    return *slot;
}

const Template* TemplateLibrary::Find(std::string_view name) const {
    auto it = m_templates.find(name);
    return it == m_templates.end() ? nullptr : it->second.get();
}

} // namespace gym
