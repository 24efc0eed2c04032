#pragma once

#include "update/UpdateConnection.h"

namespace orvane::update
{
// One run of network and file work on its own thread, tagged with the checker's generation.
class UpdateChecker::Job : public juce::Thread
{
public:
    Job (UpdateChecker& checker, int generation, Work work);
    ~Job() override;

    void run() override;

    const int generation;
    const juce::WeakReference<UpdateChecker> checker;
    Connection connection;

private:
    Work work;
};
} // namespace orvane::update
