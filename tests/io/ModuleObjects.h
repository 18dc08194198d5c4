#pragma once
// Module objects placed in a mapping's list by hand, without a driver.
#include "io/IoMapping.h"

#include <memory>

namespace talvex::test {

// A module object of class M with the address at the end of the list (pins not yet numbered).
template <class M, class... A> M* AddObject(IoMapping& mapping, const char* mac, A... args)
{
    auto module = std::make_unique<M>(args...);
    module->address = ParseMac(mac);
    M* raw = module.get();
    mapping.AddModule(std::move(module));
    return raw;
}

} // namespace talvex::test
