#pragma once

#include <functional>

namespace tests
{

/** Runs work on the message thread for a self-check running on a thread of its own, and waits
    for it: the model's projects are loaded and let go there, as in the program.

    An exception the work throws is thrown again to the caller. A wait that the calling thread
    is asked to give up (the program is quitting), or whose message cannot be posted, throws.
    Without a message manager, or on the message thread itself, the work runs at once.
*/
struct MessageThreadCall
{
    static void run (const std::function<void()>& work);
};

} // namespace tests
