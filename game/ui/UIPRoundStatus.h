// UIPRoundStatus: what the player has in hand during a round: the coil's consumable links (what a burst
// spends), the coins picked up this round, and a short cue when a press bursts or cannot.
//
//   {"type": "Twirlo::UI::UIPRoundStatus",
//    "fields": {"_linksText": {"ref": "links"}, "_linksBadge": {"ref": "linksPill"},
//               "_linksFlashed": [{"ref": "linksFace"}, {"ref": "linksHole"}], "_coinsText": {"ref":
//               "coins"},
//               "_coinsBadge": {"ref": "coinsPill"}, "_cue": {"ref": "cue"}, "_cueText": {"ref": "cueText"},
//               "_cueFace": {"ref": "cueFace"}}}
//
// While shown it follows the coil of the loaded level (MWorld::Player): the links label is the number of
// its consumable links, refreshed on every link gained or spent, and its badge pops (grows by PopScale and
// settles over PopDuration seconds). The coins label is MGame::AdditionalRoundReward ("+N") and pops when
// it rises. A press that starts a burst shows the burst cue; a press while the coil has no consumable link
// shows the empty cue and flashes the _linksFlashed images of the links badge in _emptyColor: either cue
// fades out after CueDuration. The animations run on real time, so they also play while the game's time scale
// is 0, and every frame of them only writes scales, colours and alphas (nothing is allocated once the panel
// is up).
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/reactive/SubscriptionBag.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIPanel.h"

#include <glm/glm.hpp>
#include <vector>

namespace Twirlo::Components {
class CTwirlo;
}

namespace Twirlo::UI {

class UIPRoundStatus final : public Vantor::Core::UI::UIWindowDependentPanel
{
public:
    /// How much a badge grows when its number changes, and the seconds it takes to settle back.
    static constexpr float PopScale = 0.3f;
    static constexpr float PopDuration = 0.3f;
    /// Seconds a cue stays up, fading over its last half.
    static constexpr float CueDuration = 1.2f;

    /// The cues the panel shows.
    enum class Cue
    {
        None,
        Burst,  ///< a press started a burst
        NoLinks ///< a press found no consumable link to burst with
    };
    /// The cue showing now (None once faded).
    Cue ShownCue() const noexcept { return _shownCue; }

protected:
    void OnShowBegin() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::AsyncTask<> Bind();
    void WatchCoil(Components::CTwirlo* coil);
    void ShowLinks(bool pop);
    void ShowCoins(int coins);
    void OnPress(bool pressed);
    void ShowCue(Cue cue);
    void Animate();

    Engine::Handle<Engine::Text> _linksText;
    Engine::Handle<Engine::RectTransform> _linksBadge;
    std::vector<Engine::Handle<Engine::Image>> _linksFlashed;
    Engine::Handle<Engine::Text> _coinsText;
    Engine::Handle<Engine::RectTransform> _coinsBadge;
    Engine::Handle<Engine::CanvasGroup> _cue;
    Engine::Handle<Engine::Text> _cueText;
    Engine::Handle<Engine::Image> _cueFace;
    glm::vec4 _emptyColor{0.84f, 0.23f, 0.29f, 1.0f};
    glm::vec4 _burstCueColor{0.11f, 0.42f, 0.78f, 1.0f};

    Engine::Handle<Components::CTwirlo> _coil;
    Engine::SubscriptionBag _coilDisposables;   ///< the followed coil's channels
    std::vector<glm::vec4> _linksFlashedColors; ///< their authored colours, which the flash returns to
    int _coins = 0;
    Cue _shownCue = Cue::None;
    double _linksPopAt = -1.0;
    double _coinsPopAt = -1.0;
    double _cueAt = -1.0;
    double _flashAt = -1.0;
};

} // namespace Twirlo::UI
