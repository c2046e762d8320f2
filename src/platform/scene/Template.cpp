#include "platform/scene/Template.h"

#include <unordered_map>

namespace gym {

namespace {

struct HandleHash {
    size_t operator()(const HandleId& id) const {
        return (static_cast<size_t>(id.index) << 32) ^ id.generation;
    }
};

using HandleMap = std::unordered_map<HandleId, HandleId, HandleHash>;

std::unique_ptr<SceneObject> CopyTree(const SceneObject& source, HandleMap& map,
                                      std::vector<Component*>& copies) {
    auto copy = std::make_unique<SceneObject>(source.Name());
    copy->SetTag(source.Tag());
    copy->SetActive(source.ActiveSelf());
    copy->SetLocalPosition(source.LocalPosition());
    copy->SetLocalRotation(source.LocalRotation());
    copy->SetLocalScale(source.LocalScale());
    map[source.Handle()] = copy->Handle();
    for (size_t i = 0; i < source.ComponentCount(); ++i) {
        const Component* original = source.ComponentAt(i);
        if (original->IsDestroyed()) continue;
        std::unique_ptr<Component> clone = original->Clone();
        map[original->Handle()]          = clone->Handle();
        copies.push_back(clone.get());
        copy->AddComponent(std::move(clone));
    }
    for (size_t i = 0; i < source.ChildCount(); ++i) {
        const SceneObject* child = source.Child(i);
        if (child->IsDestroyed()) continue;
        std::unique_ptr<SceneObject> childCopy = CopyTree(*child, map, copies);
        copy->AdoptChild(std::move(childCopy));
    }
    return copy;
}

// Re-points references that named something inside the source tree.
class Repointer final : public FieldVisitor {
public:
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
    void Repoint(const FieldInfo& f) const {
        if (f.kind == FieldKind::Object) {
            auto& ref = *static_cast<Ref<SceneObject>*>(f.value);
            if (auto it = m_map.find(ref.Id()); it != m_map.end()) {
                ref = Ref<SceneObject>::FromId(it->second);
            }
        } else {
            const HandleId id = f.getHandle(f.value);
            if (auto it = m_map.find(id); it != m_map.end()) f.setHandle(f.value, it->second);
        }
    }

    const HandleMap& m_map;
};

} // namespace

Template::Template(std::string name, std::unique_ptr<SceneObject> root)
    : m_name(std::move(name)), m_root(std::move(root)) {}

std::unique_ptr<SceneObject> TemplateCopier::Copy(const SceneObject& source) {
    HandleMap                    map;
    std::vector<Component*>      copies;
    std::unique_ptr<SceneObject> root = CopyTree(source, map, copies);
    Repointer                    repointer(map);
    for (Component* c : copies) c->Describe(repointer);
    return root;
}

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
