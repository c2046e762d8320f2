// Template: a stored object tree outside every scene; its components never run.
// Instantiating one makes an independent deep copy in a scene, and every reference in the
// copy that pointed inside the template points to the matching object of the copy.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/SceneObject.h"

namespace gym {

class Template {
public:
    Template(std::string name, std::unique_ptr<SceneObject> root);

    const std::string& Name() const { return m_name; }
    SceneObject&       Root() const { return *m_root; }

    // Destroyed copies are kept as spares and filled again by the next copy, so that steady
    // play (customers coming and going, drinks flying) does not reach the heap. A copy whose
    // shape has changed since (children added or taken away) is not taken.
    bool                         OfferSpare(std::unique_ptr<SceneObject>& copy) const;
    std::unique_ptr<SceneObject> TakeSpare() const;
    size_t                       SpareCount() const { return m_spares.size(); }
    // Copies the template ahead of need until it holds `count` spares (at most kMaxSpares), so
    // that as many copies out at once come from spares: for a level's start-up, where the
    // copying costs no frame of play. A template whose copies cannot be refilled keeps none.
    void Reserve(size_t count) const;

    // Enough for the coins of two payouts in flight at once (a VIP boxing payout is 60 piles,
    // one a frame, each flying 30 frames): the pool holds at most what was once out at once.
    static constexpr size_t kMaxSpares = 256;

private:
    std::string                                       m_name;
    std::unique_ptr<SceneObject>                      m_root;
    mutable std::vector<std::unique_ptr<SceneObject>> m_spares;
};

// Deep copies of object trees, with references inside the tree re-pointed into the copy.
class TemplateCopier {
public:
    static std::unique_ptr<SceneObject> Copy(const SceneObject& source);
    // Fills a retired tree of the same shape as `source` with `source`'s values again.
    static void Refill(SceneObject& spare, const SceneObject& source);
    // Whether `copy` still has the shape of `source`, with components that can be refilled.
    static bool SameShape(const SceneObject& copy, const SceneObject& source);

    struct Scratch; // the lists a copy is made with, reused

private:
    static void RefillTree(SceneObject& spare, const SceneObject& source, Scratch& scratch);
};

// Every stored template by name, for the whole run.
class TemplateLibrary {
public:
    Template&       Add(std::string name, std::unique_ptr<SceneObject> root);
    const Template* Find(std::string_view name) const;
    bool            Has(std::string_view name) const { return Find(name) != nullptr; }
    void            Clear() { m_templates.clear(); }
    // Moves every template of `other` here (their addresses stay the same).
    void TakeAll(TemplateLibrary& other) {
        for (auto& [name, t] : other.m_templates) m_templates[name] = std::move(t);
        other.m_templates.clear();
    }

private:
    std::map<std::string, std::unique_ptr<Template>, std::less<>> m_templates;
};

} // namespace gym
