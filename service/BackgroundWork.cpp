/*
 * Stops the service's process-wide work: the engine first if one exists, then the wait for the key
 * look-up.
 */
#include "service/BackgroundWork.h"

#include "service/auth/TokenKeyStore.h"
#include "service/engine/SeparationEngine.h"

namespace API
{

void BackgroundWork::stop()
{
    if (auto* engine = engine::SeparationEngine::getInstanceWithoutCreating())
        engine->stop();

    auth::TokenKeyStore::waitForLookUp();
}

} // namespace API
