/*
 * Passes the machine, customer and spawner classes to ComponentTypes in one call; a new gym
 * component needs its line here.
 */
#include "gym/Register.h"

#include "gym/CustomerController.h"
#include "gym/CustomersSpawner.h"
#include "gym/MachineController.h"

namespace gym {

void RegisterGymComponents() {
    ComponentTypes::Register<MachineController>();
    ComponentTypes::Register<CustomerController>();
    ComponentTypes::Register<CustomersSpawner>();
}

} // namespace gym
