// UIPRoundProgress: a round-progress bar: a fill image and an optional text. Nothing in the game moves it:
// it shows what its template draws; the text is shown only when `_withText` is set.
//
//   {"type": "Twirlo::UI::UIPRoundProgress",
//    "fields": {"_withText": true, "_fillImage": {"ref": "fill"}, "_progressText": {"ref": "text"}}}
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIPanel.h"

namespace Twirlo::AppManagers {
class MGame;
}

namespace Twirlo::UI {

class UIPRoundProgress final : public Vantor::Core::UI::UIWindowDependentPanel
{
protected:
    Engine::AsyncTask<> OnCreation() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    bool _withText = true;
    Engine::Handle<Engine::Image> _fillImage;
    Engine::Handle<Engine::Text> _progressText;
    Engine::Handle<AppManagers::MGame> _game;
};

} // namespace Twirlo::UI
