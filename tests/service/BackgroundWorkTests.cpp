#include "foundation/tree/Identifiers.h"
#include "service/BackgroundWork.h"
#include "service/engine/SeparationEngine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using engine::SeparationEngine;

namespace
{

TEST (BackgroundWork, StopEndsTheEnginesThreadAndMakesNoEngineOfItsOwn)
{
    // Every test process stops the background work at its end, most of them without an engine.
    if (SeparationEngine::getInstanceWithoutCreating() == nullptr)
    {
        API::BackgroundWork::stop();
        EXPECT_EQ (SeparationEngine::getInstanceWithoutCreating(), nullptr);
    }

    // Bound, the engine posts its status to the message loop every pass until something stops it.
    juce::ValueTree root (ids::root);
    auto& engine = SeparationEngine::getInstance();
    engine.bind (KovraValueTree (root));
    ASSERT_TRUE (engine.isThreadRunning());

    API::BackgroundWork::stop();
    EXPECT_FALSE (engine.isThreadRunning());

    // What it posted before it stopped still arrives, into a tree that is still there.
    test_support::pumpMessagesFor (100);
    EXPECT_EQ (SeparationEngine::getInstanceWithoutCreating(), &engine);
}

} // namespace
