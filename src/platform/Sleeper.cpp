#include "platform/Sleeper.h"

#include <chrono>
#include <thread>

namespace platform {

void ThreadSleeper::sleepMs(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
