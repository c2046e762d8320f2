// Named operations: looking up the operations components declare in Describe, for scene data
// that binds them by name (buttons, animation events, the driver).
#pragma once

#include <string_view>

#include "platform/scene/Fields.h"

namespace gym {

class Component;
class SceneObject;

// The operation `name` that `component` declares, if any.
bool FindOperation(Component& component, std::string_view name, OperationInfo& out);
// The first live component of `object` that declares `name` (and the operation), or none.
Component* FindOperationOn(SceneObject& object, std::string_view name, OperationInfo& out);

} // namespace gym
