// CPoolTimedReturner: gives its object back to its pool a while after each spawn.
//
// Placed on pooled effects that have no end of their own, such as the flying rings: each time the object
// is enabled (spawned) it waits `Lifetime` seconds of game time and then despawns itself from the pool
// named `PoolName`, so spent effects never pile up. Disabling it (a despawn by someone else) cancels the
// wait. A Lifetime that is not above zero is reported and the object is kept. With no such pool, or when the
// object did not come from it, the object is destroyed with a warning.
//
//   {"type": "Twirlo::Components::CPoolTimedReturner", "fields": {"Lifetime": 3, "PoolName": "MainPool"}}
#pragma once

#include "framework/base/MBWithLog.h"

#include <optional>
#include <string>

namespace Twirlo::Components {

class CPoolTimedReturner final : public Vantor::Utilities::MBWithLog
{
public:
    float Lifetime = 3.0f; ///< seconds of game time from the spawn to the return
    std::string PoolName = "MainPool";

protected:
    void OnEnable() override;
    void OnDisable() override { _returnAt.reset(); }
    void OnTick() override;

private:
    void ReturnToPool();

    std::optional<double> _returnAt; ///< game time of the return while spawned
};

} // namespace Twirlo::Components
