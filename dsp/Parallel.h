#pragma once

#include <exception>
#include <future>
#include <system_error>

namespace bnrl
{
// Runs two independent pieces of work side by side, the second on a thread of its own, and
// returns when both are done. Each piece writes only its own results, so what comes out does
// not depend on the timing. Where no thread can be started both run here, one after the other.
class Parallel
{
public:
    template <typename First, typename Second>
    static void run (First&& first, Second&& second)
    {
        std::future<void> other;
        try
        {
            other = std::async (std::launch::async, [&second] { second(); });
        }
        catch (const std::system_error&)
        {
            first();
            second();
            return;
        }
        std::exception_ptr failure;
        try
        {
            first();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        other.get(); // rethrows the second's exception
        if (failure)
            std::rethrow_exception (failure);
    }
};
} // namespace bnrl
