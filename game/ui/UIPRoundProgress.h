// UIPRoundProgress: a round-progress bar: a fill image and an optional text (shown only when `_withText`
// is set).
//
//   {"type": "Twirlo::UI::UIPRoundProgress",
//    "fields": {"_withText": true, "_fillImage": {"ref": "fill"}, "_progressText": {"ref": "text"}}}
//
// While shown it follows the coil of the loaded level (MWorld::Player) on its way from where it stood when
// the panel was shown to the nearest finish step ahead: the fill's right anchor moves from 0 to 1 with the
// share of that way covered by the middle of the coil, and the text shows it as a whole percentage ("42%"),
// rewritten only when that number changes. Without a coil or a finish the bar shows what its template draws.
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
namespace Twirlo::Components {
class CTwirlo;
}

namespace Twirlo::UI {

class UIPRoundProgress final : public Vantor::Core::UI::UIWindowDependentPanel
{
public:
    /// The share of the way to the finish covered, 0..1 (0 without a coil to follow).
    float Progress() const noexcept { return _progress; }

protected:
    Engine::AsyncTask<> OnCreation() override;
    void OnShowBegin() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::AsyncTask<> Bind();
    /// Measures the way of `coil` from where it stands to the nearest finish step ahead.
    void Follow(Components::CTwirlo* coil);
    void Track();
    void ShowProgress(float progress);

    bool _withText = true;
    Engine::Handle<Engine::Image> _fillImage;
    Engine::Handle<Engine::Text> _progressText;
    Engine::Handle<AppManagers::MGame> _game;

    Engine::Handle<Components::CTwirlo> _coil;
    float _startX = 0.0f;
    float _finishX = 0.0f;
    float _progress = 0.0f;
    int _shownPercent = -1;
};

} // namespace Twirlo::UI
