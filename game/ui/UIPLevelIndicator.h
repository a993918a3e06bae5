// UIPLevelIndicator: the HUD's "LEVEL N" label, N being MData::LevelIndicator + 1 (the stored index is
// zero-based). It follows the value while shown and is refreshed at every showing.
//
//   {"type": "Twirlo::UI::UIPLevelIndicator", "fields": {"_currentLevelText": {"ref": "label"}}}
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIPanel.h"

namespace Twirlo::UI {

class UIPLevelIndicator final : public Vantor::Core::UI::UIWindowDependentPanel
{
protected:
    void OnShowBegin() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::AsyncTask<> BindLevel();

    Engine::Handle<Engine::Text> _currentLevelText;
};

} // namespace Twirlo::UI
