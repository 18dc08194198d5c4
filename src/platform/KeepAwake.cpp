/*
 * Asks logind and the desktop's screensaver service, over D-Bus, not to let the machine sleep or
 * blank. KeepSystemAwake runs both requests in turn under a lock; each one finds its bus address,
 * connects with a time limit, makes a single Inhibit call and turns the outcome into a report
 * line. What keeps the inhibitions alive, two connections and one descriptor, is stored in a
 * static AwakeHolds that nothing here closes.
 */
#include "platform/KeepAwake.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace talvex {

namespace {

constexpr int kCallTimeoutMs = 1000;

// The connections and the inhibitor's file descriptor stay open for the life of the process:
// the buses drop an inhibitor when its holder goes away.
struct AwakeHolds {
    GDBusConnection* system = nullptr;
    GDBusConnection* session = nullptr;
    int sleepFd = -1;
};
AwakeHolds& Holds()
{
    static AwakeHolds holds;
    return holds;
}

// The bus address without autolaunching a bus: a session bus is only used when one runs.
std::string BusAddress(bool system)
{
    const char* env = std::getenv(system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS");
    // An address from the environment is taken as it stands; only the default socket paths below
    // are checked for existence.
    if (env && *env)
        return env;
    std::filesystem::path socket;
    if (system) {
        socket = "/run/dbus/system_bus_socket";
    } else {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return {};
        socket = std::filesystem::path(runtime) / "bus";
    }
    // The overload with an error code does not throw: a path that cannot be examined counts as no
    // bus.
    std::error_code ec;
    if (!std::filesystem::exists(socket, ec))
        return {};
    return "unix:path=" + socket.string();
}

GDBusConnection* Connect(bool system, std::string& why)
{
    const std::string address = BusAddress(system);
    if (address.empty()) {
        why = "no bus";
        return nullptr;
    }
    // Connecting and the bus's greeting have no timeout of their own: a bus that accepts and
    // then stays silent is given up after the same second as a call.
    GCancellable* cancel = g_cancellable_new();
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    // Cancels the connection attempt unless done is set within the limit. The predicate also
    // covers an attempt that finishes before the wait starts, so an early notification is not
    // lost.
    std::thread watchdog([&] {
        std::unique_lock lock(doneMutex);
        if (!doneSignal.wait_for(lock, std::chrono::milliseconds(kCallTimeoutMs), [&] { return done; }))
            g_cancellable_cancel(cancel);
    });
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancel, &error);
    {
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneSignal.notify_one();
    // The watchdog uses cancel and the locals by reference, so it must have ended before the
    // object is released and the function returns.
    watchdog.join();
    g_object_unref(cancel);
    if (!connection) {
        why = error ? error->message : "cannot connect";
        g_clear_error(&error);
    }
    return connection;
}

// The report line of a refused call; frees the error.
std::string RefusedLine(const char* what, GError*& error)
{
    std::string text = std::string("keep awake: ") + what + " refused: ";
    text += error ? error->message : "no answer";
    g_clear_error(&error);
    return text;
}

std::string InhibitSleep(AwakeHolds& holds, std::string_view who, std::string_view why)
{
    std::string failure;
    holds.system = Connect(true, failure);
    if (!holds.system)
        return "keep awake: system bus: " + failure;
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    // The views need not end in a null character, which the s format of g_variant_new requires.
    const std::string whoText(who), whyText(why);
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        holds.system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        "Inhibit", g_variant_new("(ssss)", "sleep:idle", whoText.c_str(), whyText.c_str(), "block"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &fds, nullptr, &error);
    if (!reply)
        return RefusedLine("sleep inhibitor", error);
    // The reply holds not the descriptor itself but its index in the descriptor list that comes
    // with the message.
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    if (fds) {
        // g_unix_fd_list_get returns a duplicate, so the descriptor stays open after the list is
        // released. It has to stay open: logind ends the inhibition once it is closed.
        holds.sleepFd = g_unix_fd_list_get(fds, index, nullptr);
        g_object_unref(fds);
    }
    return holds.sleepFd >= 0 ? "keep awake: sleep and idle inhibited" : "keep awake: sleep inhibitor without handle";
}

std::string InhibitScreensaver(AwakeHolds& holds, std::string_view who, std::string_view why)
{
    std::string failure;
    holds.session = Connect(false, failure);
    if (!holds.session)
        return "keep awake: session bus: " + failure;
    GError* error = nullptr;
    const std::string whoText(who), whyText(why);
    GVariant* reply = g_dbus_connection_call_sync(
        holds.session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
        "Inhibit", g_variant_new("(ss)", whoText.c_str(), whyText.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply)
        return RefusedLine("screensaver inhibitor", error);
    // The number in the reply is the cookie for withdrawing the inhibition. Nothing here withdraws
    // it, so it is dropped and the open connection alone carries the hold.
    g_variant_unref(reply);
    return "keep awake: screensaver inhibited";
}

} // namespace

std::vector<std::string> KeepSystemAwake(std::string_view who, std::string_view why)
{
    static std::mutex holdsMutex;
    std::lock_guard lock(holdsMutex);
    AwakeHolds& holds = Holds();
    std::vector<std::string> report;
    // Each request turns its own failure into a line, so a missing system bus does not stop the
    // screensaver request.
    report.push_back(InhibitSleep(holds, who, why));
    report.push_back(InhibitScreensaver(holds, who, why));
    return report;
}

} // namespace talvex
