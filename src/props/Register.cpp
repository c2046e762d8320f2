// Every component type of the props, made known to scene data.
#include "props/Register.h"

#include "props/Obstacles.h"

namespace gym {

void RegisterPropsComponents() {
    ComponentTypes::Register<ObstacleUpwardMotion>();
    ComponentTypes::Register<RotateObstacle>();
    ComponentTypes::Register<BodybuilderController>();
}

} // namespace gym
