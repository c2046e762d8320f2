// Object paths: names from a root joined by '/', where a segment "Name[k]" picks the k-th of
// the siblings called Name (from 0). "#N" names an object by its id.
#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace gym {

class Scene;
class SceneObject;

// From the scene's roots; also accepts "#N" for any object of the scene.
SceneObject* FindByPath(const Scene& scene, std::string_view path);
// From `roots`, the roots of a scene not made yet (a scene file being read); no "#N".
SceneObject* FindByPath(std::span<const std::unique_ptr<SceneObject>> roots, std::string_view path);
// Below `root`; "" and "." name the root itself.
SceneObject* FindByPath(SceneObject& root, std::string_view path);
// True when `name` may be used as one segment without quoting.
bool IsPlainObjectName(std::string_view name);

} // namespace gym
