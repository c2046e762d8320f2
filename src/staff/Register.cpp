// Every component type of the staff, made known to scene data.
#include "staff/Register.h"

#include "staff/AssisstantController.h"
#include "staff/CashierController.h"

namespace gym {

void RegisterStaffComponents() {
    ComponentTypes::Register<AssisstantController>();
    ComponentTypes::Register<CashierController>();
}

} // namespace gym
