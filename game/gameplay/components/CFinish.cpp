/*
 * Numbers the finish steps below the finish object and writes each number on the step's labels.
 * Enabling the finish walks its child steps in order and passes a running count to Number.
 */
#include "game/gameplay/components/CFinish.h"

#include "engine/core/TypeRegistration.h"
#include "engine/ui/Text.h"

#include <vector>

namespace Twirlo::Components {
void CFinishStep::Number(int multiplier)
{
    Multiplier = multiplier;
    const std::string label = "x" + std::to_string(multiplier);
    // Either label may be unset and is then skipped.
    for (const auto& text : {MultiplierText1, MultiplierText2})
        if (Engine::Text* t = text.Get())
            t->SetText(label);
}

void CFinish::OnComponentEnable()
{
    std::vector<CFinishStep*> steps;
    GetSceneObject().GetBehavioursInChildren(steps, true); // inactive steps are seen and skipped
    // Inactive steps use up no number: of three steps with the second inactive, the first becomes
    // x1 and the third x2.
    int multiplier = 0;
    for (CFinishStep* step : steps)
        if (step->GetSceneObject().ActiveSelf())
            step->Number(++multiplier);
}

} // namespace Twirlo::Components

ENGINE_REGISTER_TYPE(Twirlo::Components::CFinish, Engine::Behaviour)
ENGINE_REGISTER_TYPE(Twirlo::Components::CFinishStep, Engine::Behaviour,
                     ENGINE_FIELD(Multiplier) ENGINE_FIELD(FinishTwirloPosT) ENGINE_FIELD(MultiplierText1)
                         ENGINE_FIELD(MultiplierText2))
