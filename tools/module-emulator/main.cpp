// talvex-module-emulator: emulated modules on a network adapter, for trying the program
// without hardware. See README.md beside this file.
#include "driver/EtherFrame.h"
#include "driver/PcapTransport.h"
#include "module-emulator/EmulatorCommands.h"
#include "module-emulator/ModuleEmulator.h"
#include "platform/NetDevice.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Set by the signal handler and read by the loop in main. The handler does nothing else, because
// very little is allowed inside a signal handler.
std::atomic<bool> quit{false};

void OnSignal(int)
{
    quit = true;
}

void Usage(FILE* to = stderr)
{
    std::fprintf(to,
                 "usage: talvex-module-emulator --interface DEVICE [options]\n"
                 "  --module NAME|HW|FW|MAC  an emulated module (repeatable); MAC as XX:XX:XX:XX:XX:XX\n"
                 "                           default: one CncBrik with the adapter's own MAC\n"
                 "  --axes N                 axis counts in each status reply (default 6)\n"
                 "  --time-scale X           motion runs X times faster than real time (default 1)\n"
                 "  --loss IN,OUT            share of frames lost from and to the host (0..1)\n"
                 "  --duplicate IN,OUT       share of frames duplicated\n"
                 "  --delay-ms N             answers leave N ms late\n"
                 "  --seed N                 seed of the loss and duplication draws\n"
                 "  --modbus-hung            the modules' Modbus lines hang: batches are never answered\n"
                 "  --help                   this text\n"
                 "Once a second each module's line: link, buffer level, last reference, status,\n"
                 "positions executed, dry runs and the axis counts.\n");
    std::fputs(talvex::emu::CommandHelp(), to);
}

// Standard input: the complete lines read so far run as commands; at its end no more is read.
class CommandInput {
public:
    // Waits at most `ms` for input (a signal ends the wait early).
    void Poll(talvex::emu::ModuleEmulator& emulator, int ms)
    {
        pollfd in{fd_, POLLIN, 0};
        // After the end of input this becomes a plain sleep. Returning at once would make the loop
        // in main spin until its next status line is due.
        if (fd_ < 0) {
            poll(nullptr, 0, ms);
            return;
        }
        if (poll(&in, 1, ms) <= 0)
            return;
        char bytes[512];
        const ssize_t n = read(fd_, bytes, sizeof bytes);
        // End of input and read errors stop reading for good, while an interrupted read leaves the
        // descriptor in use for the next call.
        if (n <= 0) {
            if (n == 0 || errno != EINTR)
                fd_ = -1;
            return;
        }
        pending_.append(bytes, static_cast<size_t>(n));
        // One read may bring part of a line or several lines. "sta" stays in pending_ until
        // "tus\n" arrives, and then the whole line runs; a last line without a newline is not run.
        for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            const talvex::emu::CommandResult result = talvex::emu::RunCommandLine(emulator, line);
            if (!result.text.empty())
                std::fprintf(result.ok ? stdout : stderr, "%s\n", result.text.c_str());
            std::fflush(result.ok ? stdout : stderr);
        }
    }

private:
    int fd_ = STDIN_FILENO;
    std::string pending_;
};

// Takes exactly six hex pairs. The extra %c catches trailing text: "02:00:00:00:00:01x" converts
// seven items instead of six and gives nullopt.
std::optional<talvex::MacBytes> ParseMac(const std::string& text)
{
    talvex::MacBytes mac{};
    unsigned b[6];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) !=
        6)
        return std::nullopt;
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<uint8_t>(b[i]);
    return mac;
}

// Empty parts in the middle are kept, but an empty part at the end is dropped: "a||b" gives three
// parts and "a|b|" only two. A module text that ends in '|' with no MAC therefore fails the
// four-part check in main.
std::vector<std::string> Split(const std::string& text, char at)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, at);)
        parts.push_back(part);
    return parts;
}

bool ParsePair(const char* text, double& a, double& b)
{
    return std::sscanf(text, "%lf,%lf", &a, &b) == 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace talvex;
    std::string device;
    std::vector<std::string> moduleArgs;
    int axes = 6;
    double scale = 1, lossIn = 0, lossOut = 0, dupIn = 0, dupOut = 0;
    int64_t delayMs = 0;
    uint32_t seed = 1;
    bool modbusHung = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Returns the option's value and steps i past it, so the loop does not read the value as
        // an option. Ends the program with status 2 when the option is the last argument.
        auto needs = [&] {
            if (!value) {
                Usage();
                std::exit(2);
            }
            ++i;
            return value;
        };
        if (arg == "--help") {
            Usage(stdout);
            return 0;
        }
        // A pair that does not parse makes its && condition false. No later branch matches the
        // same option, so the chain ends in the usage text and status 2.
        if (arg == "--interface")
            device = needs();
        else if (arg == "--module")
            moduleArgs.push_back(needs());
        else if (arg == "--axes")
            axes = std::atoi(needs());
        else if (arg == "--time-scale")
            scale = std::atof(needs());
        else if (arg == "--loss" && ParsePair(needs(), lossIn, lossOut))
            continue;
        else if (arg == "--duplicate" && ParsePair(needs(), dupIn, dupOut))
            continue;
        else if (arg == "--delay-ms")
            delayMs = std::atoll(needs());
        else if (arg == "--modbus-hung")
            modbusHung = true;
        else if (arg == "--seed")
            seed = static_cast<uint32_t>(std::strtoul(needs(), nullptr, 10));
        else {
            Usage();
            return 2;
        }
    }
    if (device.empty()) {
        Usage();
        return 2;
    }

    std::string error;
    auto transport = PcapTransport::Open(device, error);
    // When the adapter opened but the filter was refused, the reason is in the transport; when it
    // did not open, there is no transport and the reason is in error.
    if (!transport || !transport->SetFilter(kLinkCaptureFilter)) {
        std::fprintf(stderr, "cannot open %s: %s\n", device.c_str(),
                     transport ? transport->ErrorText().c_str() : error.c_str());
        return 1;
    }
    // Identities are built after all options are read, so --axes applies to every module wherever
    // it stands on the command line.
    std::vector<emu::ModuleIdentity> identities;
    for (const std::string& text : moduleArgs) {
        const auto parts = Split(text, '|');
        const auto mac = parts.size() == 4 ? ParseMac(parts[3]) : std::nullopt;
        if (!mac) {
            std::fprintf(stderr, "not a module NAME|HW|FW|MAC: %s\n", text.c_str());
            return 2;
        }
        identities.push_back({parts[0], parts[1], parts[2], *mac, axes, false});
    }
    if (identities.empty()) {
        const auto mac = ReadEthernetMac(device);
        if (!mac) {
            std::fprintf(stderr, "%s has no Ethernet address: name the module's MAC with --module\n",
                         device.c_str());
            return 1;
        }
        // Name, hardware and firmware keep the defaults of ModuleIdentity; only the MAC and the
        // axis count are filled in.
        emu::ModuleIdentity identity;
        identity.mac = *mac;
        identity.axes = axes;
        identities.push_back(identity);
    }

    emu::ModuleEmulator emulator(std::move(transport));
    // The program runs until it is told to stop, and recorded frames and records would pile up in
    // memory all that time.
    emulator.SetRecording(false);
    emulator.SetTimeScale(scale);
    emulator.SetLoss(lossIn, lossOut, seed);
    emulator.SetDuplication(dupIn, dupOut);
    // The option is in milliseconds and the emulator takes microseconds: 20 becomes 20000.
    emulator.SetReplyDelay(delayMs * 1000);
    // AddModule throws when a module's id is already on the wire, so two --module options with the
    // same MAC end here with status 2.
    try {
        for (const auto& identity : identities) {
            emulator.AddModule(identity).SetModbusHung(modbusHung);
            std::printf("module %s on %s: %s, %s, %s\n", MacText(identity.mac).c_str(), device.c_str(),
                        identity.name.c_str(), identity.hardware.c_str(), identity.firmware.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    CommandInput input;
    auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!quit) {
        const auto now = std::chrono::steady_clock::now();
        // Poll also returns early, after input or a signal, so the remaining time is worked out
        // afresh on every pass. It is rounded up: 0.4 ms cut down to 0 would make poll return at
        // once and the loop spin until the deadline.
        if (now < next) {
            input.Poll(emulator,
                       static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
            continue;
        }
        // Counting from the previous deadline rather than from now keeps the status lines from
        // drifting by the time spent on commands and printing.
        next += std::chrono::seconds(1);
        for (size_t i = 0; i < emulator.ModuleCount(); ++i)
            std::printf("%s\n", emu::StatusLine(emulator.Module(i)).c_str());
        std::fflush(stdout);
    }
    return 0;
}
