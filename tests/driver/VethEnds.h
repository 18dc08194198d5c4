#pragma once
// The two ends of a wire for the driver and a module: the driver's adapter and the module's
// transport, here the two ends of a veth pair opened through the capture library (the
// driver's in namespace A, the module's in namespace B).
#include "driver/AdapterSource.h"
#include "driver/EtherFrame.h"
#include "driver/PcapTransport.h"
#include "support/NetNamespace.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace talvex::test {

struct WireEnds {
    OpenedAdapter adapter;
    std::unique_ptr<FrameTransport> module;
    MacBytes moduleMac{}; // the module end's own address
};

inline WireEnds OpenVethEnds(const VethPair& veth)
{
    WireEnds ends;
    veth.B().Run([&] {
        std::string error;
        auto module = PcapTransport::Open(VethPair::IfB(), error);
        if (!module || !module->SetFilter(kLinkCaptureFilter))
            throw std::runtime_error("cannot open the module's end: " + error);
        ends.module = std::move(module);
        ends.moduleMac = ReadEthernetMac(VethPair::IfB()).value();
    });
    std::optional<OpenedAdapter> adapter;
    veth.A().Run([&] { adapter = PcapAdapterSource().OpenNextAdapter(); });
    if (!adapter)
        throw std::runtime_error("the veth adapter was not opened");
    ends.adapter = std::move(*adapter);
    return ends;
}

} // namespace talvex::test
