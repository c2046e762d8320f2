// Must not compile: a callback whose captures do not fit in place is refused with a
// message saying so (checked by the test `compile.callback_capture_too_large`).
#include <array>

#include "platform/util/InplaceFunction.h"

int main() {
    std::array<char, 200>        whole{};
    gym::InplaceFunction<void()> action = [whole] { (void)whole; };
    action();
}
