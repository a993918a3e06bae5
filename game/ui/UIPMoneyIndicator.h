// UIPMoneyIndicator: the HUD's coin balance, MData::Money as a plain number. It follows the value while
// shown (money paid by the round-end window shows at once) and is refreshed at every showing.
//
//   {"type": "Twirlo::UI::UIPMoneyIndicator", "fields": {"_currentMoneyText": {"ref": "amount"}}}
#pragma once

#include "engine/async/AsyncTask.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIPanel.h"

namespace Twirlo::UI {

class UIPMoneyIndicator final : public Vantor::Core::UI::UIWindowDependentPanel
{
protected:
    void OnShowBegin() override;

private:
    template <class>
    friend struct ::Engine::Reflect;

    Engine::AsyncTask<> BindMoney();

    Engine::Handle<Engine::Text> _currentMoneyText;
};

} // namespace Twirlo::UI
