/*
 * Runs the work on its own thread; destroying a Job cancels its connection so blocked reads
 * return, then waits indefinitely for the work to end.
 */
#include "update/UpdateJob.h"

namespace orvane::update
{
UpdateChecker::Job::Job (UpdateChecker& owner, int generationNumber, Work workToRun)
    : juce::Thread ("Orvane updater"),
      generation (generationNumber),
      checker (&owner),
      work (std::move (workToRun))
{
}

UpdateChecker::Job::~Job()
{
    signalThreadShouldExit();
    connection.cancel();
    waitForThreadToExit (-1);
}

void UpdateChecker::Job::run()
{
    work (*this);
}
} // namespace orvane::update
