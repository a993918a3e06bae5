// Registers the test entities, so their templates can name them.
#include "tests/framework/ui/UIFrameworkTestSupport.h"

#include "engine/core/TypeRegistration.h"

// The second argument names the base, and for the traced entities it is the framework class,
// leaving out the Traced layer; WASub names WA, from which it derives directly. WriteEntity puts
// the same qualified names into the templates, so a new entity class needs a line here as well.
ENGINE_REGISTER_TYPE(UIFrameworkTest::ActivityProbe, Engine::Behaviour)
ENGINE_REGISTER_TYPE(UIFrameworkTest::WA, Vantor::Core::UI::UIWindow)
ENGINE_REGISTER_TYPE(UIFrameworkTest::WB, Vantor::Core::UI::UIWindow)
ENGINE_REGISTER_TYPE(UIFrameworkTest::WSolo, Vantor::Core::UI::UIWindow)
ENGINE_REGISTER_TYPE(UIFrameworkTest::WASub, UIFrameworkTest::WA)
ENGINE_REGISTER_TYPE(UIFrameworkTest::WMissing, Vantor::Core::UI::UIWindow)
ENGINE_REGISTER_TYPE(UIFrameworkTest::PP, Vantor::Core::UI::UIWindowDependentPanel)
ENGINE_REGISTER_TYPE(UIFrameworkTest::PQ, Vantor::Core::UI::UIWindowDependentPanel)
ENGINE_REGISTER_TYPE(UIFrameworkTest::PR, Vantor::Core::UI::UIWindowDependentPanel)
ENGINE_REGISTER_TYPE(UIFrameworkTest::PSelf, Vantor::Core::UI::UISelfDependentPanel)
ENGINE_REGISTER_TYPE(UIFrameworkTest::PPop, Vantor::Core::UI::UIPopUpPanel)
ENGINE_REGISTER_TYPE(UIFrameworkTest::PPlain, Vantor::Core::UI::UIPanel)
ENGINE_REGISTER_TYPE(UIFrameworkTest::PMissing, Vantor::Core::UI::UIWindowDependentPanel)
