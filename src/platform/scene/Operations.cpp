/*
 * Finds an operation by having the component describe itself to a visitor that keeps a copy of the
 * first invocable match, either for one component or for the components of an object in order.
 */
#include "platform/scene/Operations.h"

#include "platform/scene/SceneObject.h"

namespace gym {

namespace {

class OperationFinder final : public FieldVisitor {
public:
    explicit OperationFinder(std::string_view name) : m_name(name) {}
    void Visit(const FieldInfo&) override {}
    void VisitOperation(const OperationInfo& op) override {
        if (!found && op.name == m_name && op.invoke) {
            result = op;
            found  = true;
        }
    }
    OperationInfo result;
    bool          found = false;

private:
    // A view of the caller's text, which is enough because the finder lives only for one
    // FindOperation call.
    std::string_view m_name;
};

} // namespace

bool FindOperation(Component& component, std::string_view name, OperationInfo& out) {
    OperationFinder finder(name);
    component.Describe(finder);
    // Without a match the caller's value stays untouched.
    if (finder.found) out = finder.result;
    return finder.found;
}

Component* FindOperationOn(SceneObject& object, std::string_view name, OperationInfo& out) {
    for (size_t i = 0; i < object.ComponentCount(); ++i) {
        Component* c = object.ComponentAt(i);
        if (c && !c->IsDestroyed() && FindOperation(*c, name, out)) return c;
    }
    return nullptr;
}

} // namespace gym
