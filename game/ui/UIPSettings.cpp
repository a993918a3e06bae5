#include "game/ui/UIPSettings.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistration.h"
#include "engine/reactive/Ticks.h"
#include "framework/core/extensions/AsyncTaskExtension.h"
#include "framework/core/managers/ManagersContainer.h"
#include "framework/core/operations/Operations.h"
#include "framework/modules/input/MInput.h"
#include "game/app/operations/ShowRateUsOperation.h"
#include "game/managers/MData.h"
#include "game/ui/UIElementToggleIcon.h"

namespace Twirlo::UI {
namespace {

void Toggle(Engine::ObservableValue<bool>& setting)
{
    setting = !setting.Value();
}

} // namespace

using Vantor::Core::Extensions::AsyncTaskExtension;
using Vantor::Core::ManagersCore::Managers;
using Vantor::Core::OperationsCore::Operations;

Engine::AsyncTask<> UIPSettings::OnCreation()
{
    _data = co_await Managers::ResolveAsync<AppManagers::MData>();
    AppManagers::MData* data = _data.Get();
    if (!data)
        co_return;
    // The icons follow the settings for the panel's whole life, shown or not; the bag ends with the panel.
    if (_soundButton)
        data->SoundEnabled.Subscribe([this](bool enabled) { PaintIcon(_soundIcon, enabled); })
            .AddTo(_iconDisposables);
    data->VibrationEnabled.Subscribe([this](bool enabled) { PaintIcon(_vibrationIcon, enabled); })
        .AddTo(_iconDisposables);
    if (_analyticsButton)
        data->AnalyticsEnabled.Subscribe([this](bool enabled) { PaintIcon(_analyticsIcon, enabled); })
            .AddTo(_iconDisposables);
}

void UIPSettings::OnShowBegin()
{
    SetOpened(false);
    ShowRateUsFailed(false);
}

void UIPSettings::OnShowEnd()
{
    if (Engine::Button* gear = _settingsButton.Get())
        gear->OnClick.Subscribe([this] { ToggleMenu(); }).AddTo(ShowtimeDisposables);
    if (Engine::Button* sound = _soundButton.Get())
        sound->OnClick
            .Subscribe([this] {
                if (AppManagers::MData* data = _data.Get())
                    Toggle(data->SoundEnabled);
            })
            .AddTo(ShowtimeDisposables);
    if (Engine::Button* vibration = _vibrationButton.Get())
        vibration->OnClick
            .Subscribe([this] {
                if (AppManagers::MData* data = _data.Get())
                    Toggle(data->VibrationEnabled);
            })
            .AddTo(ShowtimeDisposables);
    if (Engine::Button* analytics = _analyticsButton.Get())
        analytics->OnClick
            .Subscribe([this] {
                if (AppManagers::MData* data = _data.Get())
                    Toggle(data->AnalyticsEnabled);
            })
            .AddTo(ShowtimeDisposables);
    if (Engine::Button* rate = _rateUsButton.Get())
        rate->OnClick.Subscribe([this] { RateUs(); }).AddTo(ShowtimeDisposables);
    if (auto* input = Managers::Resolve<Vantor::Modules::Input::MInput>())
        input->IsPressed
            .Subscribe([this](bool pressed) {
                if (pressed && _isOpened)
                    SetOpened(false);
            })
            .AddTo(ShowtimeDisposables);
    if (auto* operation = dynamic_cast<AppOperations::ShowRateUsOperation*>(
            Operations::Find(typeid(AppOperations::ShowRateUsOperation))))
        operation->Failed.Subscribe([this] { ShowRateUsFailed(true); }).AddTo(ShowtimeDisposables);
    Engine::Ticks::EveryFrame()
        .Subscribe([this] {
            if (_rateUsFailedAt >= 0.0 &&
                Engine::Time::RealTimeSinceStartup() - _rateUsFailedAt >= RateUsMessageSeconds)
                ShowRateUsFailed(false);
        })
        .AddTo(ShowtimeDisposables);
}

void UIPSettings::RateUs()
{
    ShowRateUsFailed(false);
    AsyncTaskExtension::RunParallel(Operations::Run<AppOperations::ShowRateUsOperation>());
}

void UIPSettings::ShowRateUsFailed(bool shown)
{
    _rateUsFailedAt = shown ? Engine::Time::RealTimeSinceStartup() : -1.0;
    if (Engine::SceneObject* message = _rateUsFailedPart.Get())
        message->SetActive(shown);
}

void UIPSettings::ToggleMenu()
{
    SetOpened(!_isOpened);
}

void UIPSettings::SetOpened(bool opened)
{
    _isOpened = opened;
    if (Engine::SceneObject* menu = _openedPart.Get())
        menu->SetActive(opened);
}

void UIPSettings::PaintIcon(const Engine::Handle<Engine::Image>& icon, bool enabled) const
{
    Engine::Image* image = icon.Get();
    if (!image)
        return;
    image->Color = enabled ? _enabledIconColor : _disabledIconColor;
    if (auto* shape = image->GetSceneObject().GetBehaviour<UIElementToggleIcon>())
        shape->SetCrossed(!enabled);
}

} // namespace Twirlo::UI

ENGINE_REGISTER_TYPE(Twirlo::UI::UIPSettings, Vantor::Core::UI::UIWindowDependentPanel,
                     ENGINE_FIELD(_settingsButton) ENGINE_FIELD(_openedPart) ENGINE_FIELD(_soundButton)
                         ENGINE_FIELD(_soundIcon) ENGINE_FIELD(_vibrationButton) ENGINE_FIELD(_vibrationIcon)
                             ENGINE_FIELD(_rateUsButton) ENGINE_FIELD(_rateUsFailedPart)
                                 ENGINE_FIELD(_analyticsButton) ENGINE_FIELD(_analyticsIcon)
                                     ENGINE_FIELD(_enabledIconColor) ENGINE_FIELD(_disabledIconColor))
