/*
 * Supplies thread ids for trace lines; the 16-bit one can coincide for two threads.
 */
#include "driver/DriverTrace.h"

#include <pthread.h>
#include <unistd.h>

namespace talvex {

unsigned ThreadSelfId()
{
    return static_cast<unsigned>(static_cast<uintptr_t>(pthread_self()) & 0xFFFF);
}

int ThreadSystemId()
{
    return static_cast<int>(gettid());
}

} // namespace talvex
