#pragma once
// Network namespaces and veth pairs for the net tests. Every object removes what it
// created, also when the test fails; names carry the process id, so parallel tests
// never meet, and leftovers of dead test processes are removed on the next run.
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace talvex::test {

// Empty when the test may create namespaces; otherwise the reason it may not.
std::string NetTestBlocker();

// Skips the current test with a clear message when it lacks root.
#define TALVEX_REQUIRE_NET_ROOT()                                                     \
    do {                                                                              \
        const std::string why_ = ::talvex::test::NetTestBlocker();                    \
        if (!why_.empty())                                                            \
            GTEST_SKIP() << why_;                                                     \
    } while (0)

class NetNamespace {
public:
    NetNamespace();
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    const std::string& Name() const { return name_; }
    // Runs body on a thread of its own inside this namespace and waits for it. Sockets
    // and capture handles opened there stay in the namespace when used elsewhere.
    void Run(const std::function<void()>& body) const;
    // Runs a shell command inside the namespace; returns its exit status.
    int Exec(const std::string& command) const;

private:
    std::string name_;
};

// The calling thread works in the namespace until the end of the scope; threads it starts
// meanwhile stay there for good.
class InNamespace {
public:
    explicit InNamespace(const NetNamespace& space);
    ~InNamespace();
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;

private:
    int home_ = -1; // the thread's own namespace
};

// Two namespaces joined by a veth pair: interface IfA() in A(), IfB() in B(), both up.
class VethPair {
public:
    VethPair();
    const NetNamespace& A() const { return a_; }
    const NetNamespace& B() const { return b_; }
    static const char* IfA() { return "tvx0"; }
    static const char* IfB() { return "tvx1"; }

private:
    NetNamespace a_;
    NetNamespace b_;
};

} // namespace talvex::test
