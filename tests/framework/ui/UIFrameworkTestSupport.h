// Helpers shared by the UI framework tests: windows and panels that write every lifecycle call into one
// trace, their templates on disk, and a fixture that starts a UI manager from a template and a UIConfig.
//
// Trace entries are "<Class>.<call>": the seven lifecycle operations, "active" / "inactive" when the
// entity's object is activated or deactivated, and "~Showtime", "~Buttons", "~ShowAnim", "~HideAnim" when
// the bag entries the entity added (in OnShowBegin; the hide-animation one in OnHideBegin) are disposed.
#pragma once

#include "engine/async/Awaitables.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "framework/ui/UIM.h"
#include "tests/engine/ui/UITestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace UIFrameworkTest {

using Vantor::Core::UI::Manager::UIManager;

/// Everything the entities record, reset by the fixture for every test.
struct Record
{
    std::vector<std::string> Trace;
    std::map<std::string, double> CreationSeconds; ///< by class: how long OnCreation waits (game time)
    std::map<std::string, double> ShowSeconds;     ///< by class: how long ShowAnimation waits
    std::map<std::string, double> HideSeconds;     ///< by class: how long HideAnimation waits
    std::map<std::string, std::uint64_t> CreatedAtFrame;

    static Record& Get()
    {
        static Record record;
        return record;
    }
    void Note(const std::string& entry) { Trace.push_back(entry); }
};

/// Writes "<object name>.active" / ".inactive" as its object is activated and deactivated.
class ActivityProbe : public Engine::Behaviour
{
protected:
    void OnEnable() override { Record::Get().Note(Name() + ".active"); }
    void OnDisable() override { Record::Get().Note(Name() + ".inactive"); }
};

/// An entity of kind Base that traces its lifecycle calls.
template <class Base>
class Traced : public Base
{
protected:
    Engine::AsyncTask<> OnCreation() override
    {
        Note("OnCreation");
        Record::Get().CreatedAtFrame[this->ClassName()] = Engine::Time::FrameCount();
        if (const double s = Seconds(Record::Get().CreationSeconds); s > 0)
            co_await Engine::Delay(s);
    }
    void OnShowBegin() override
    {
        Note("OnShowBegin");
        this->ShowtimeDisposables.Add(Disposal("~Showtime"));
        this->ButtonsBindingsDisposables.Add(Disposal("~Buttons"));
        this->ShowAnimationDisposables.Add(Disposal("~ShowAnim"));
    }
    Engine::AsyncTask<> ShowAnimation() override
    {
        Note("ShowAnimation");
        if (const double s = Seconds(Record::Get().ShowSeconds); s > 0)
            co_await Engine::Delay(s);
    }
    void OnShowEnd() override { Note("OnShowEnd"); }
    void OnHideBegin() override
    {
        Note("OnHideBegin");
        this->HideAnimationDisposables.Add(Disposal("~HideAnim"));
    }
    Engine::AsyncTask<> HideAnimation() override
    {
        Note("HideAnimation");
        if (const double s = Seconds(Record::Get().HideSeconds); s > 0)
            co_await Engine::Delay(s);
    }
    void OnHideEnd() override { Note("OnHideEnd"); }

private:
    void Note(const std::string& call) const { Record::Get().Note(this->ClassName() + "." + call); }
    double Seconds(const std::map<std::string, double>& table) const
    {
        const auto it = table.find(this->ClassName());
        return it == table.end() ? 0.0 : it->second;
    }
    Engine::Subscription Disposal(const std::string& what) const
    {
        const std::string entry = this->ClassName() + "." + what;
        return Engine::Subscription::FromCallback([entry] { Record::Get().Note(entry); });
    }
};

class WA : public Traced<Vantor::Core::UI::UIWindow>
{
};
class WB : public Traced<Vantor::Core::UI::UIWindow>
{
};
class WSolo : public Traced<Vantor::Core::UI::UIWindow>
{
};
class WASub : public WA
{
};
class WMissing : public Traced<Vantor::Core::UI::UIWindow>
{
};
class PP : public Traced<Vantor::Core::UI::UIWindowDependentPanel>
{
};
class PQ : public Traced<Vantor::Core::UI::UIWindowDependentPanel>
{
};
class PR : public Traced<Vantor::Core::UI::UIWindowDependentPanel>
{
};
class PSelf : public Traced<Vantor::Core::UI::UISelfDependentPanel>
{
};
class PPop : public Traced<Vantor::Core::UI::UIPopUpPanel>
{
};
class PPlain : public Traced<Vantor::Core::UI::UIPanel>
{
};
class PMissing : public Traced<Vantor::Core::UI::UIWindowDependentPanel>
{
};

/// The show calls of an entity without animation wait, as the manager makes them.
inline std::vector<std::string> Shown(const std::string& name)
{
    return {name + ".active", name + ".OnShowBegin", name + ".ShowAnimation", name + ".~ShowAnim",
            name + ".OnShowEnd"};
}
/// The show calls of a window whose accompanying panels show in between (`panels`: their calls).
inline std::vector<std::string> WindowShown(const std::string& name, const std::vector<std::string>& panels)
{
    std::vector<std::string> calls{name + ".active", name + ".OnShowBegin"};
    calls.insert(calls.end(), panels.begin(), panels.end());
    for (const char* call : {".ShowAnimation", ".~ShowAnim", ".OnShowEnd"})
        calls.push_back(name + call);
    return calls;
}
/// The hide calls, with or without the hide animation.
inline std::vector<std::string> Hidden(const std::string& name, bool withAnimation)
{
    std::vector<std::string> calls{name + ".~Showtime", name + ".~Buttons", name + ".OnHideBegin"};
    if (withAnimation)
        calls.push_back(name + ".HideAnimation");
    for (const char* call : {".~HideAnim", ".OnHideEnd", ".inactive"})
        calls.push_back(name + call);
    return calls;
}
inline std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

/// One UIConfig entry: a template under templates/ by name ("" for an entry without template).
struct Entry
{
    std::string Template;
    bool LoadAtStartUp = true;
};

class UIFrameworkTestBase : public UITest::UITestBase
{
protected:
    UIFrameworkTestBase()
    {
        Record::Get() = Record{};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _root = std::filesystem::temp_directory_path() /
                ("twirlo-uif-" + UITest::CaseName(std::string(info->test_suite_name()) + "-" + info->name()) +
                 "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root / "templates");
        std::filesystem::create_directories(_root / "configs");
        WriteEntity("WA", R"({"_accompanyingPanels": ["UIFrameworkTest::PP", "UIFrameworkTest::PQ"]})");
        WriteEntity("WB", R"({"_accompanyingPanels": ["UIFrameworkTest::PQ", "UIFrameworkTest::PR"]})");
        WriteEntity("WSolo");
        WriteEntity("WASub", R"({"_accompanyingPanels": []})");
        WriteEntity("WMissing", R"({"_accompanyingPanels": ["UIFrameworkTest::PMissing"]})");
        for (const char* panel : {"PP", "PQ", "PR", "PSelf", "PPop", "PPlain", "PMissing"})
            WriteEntity(panel);
        _assets = std::make_unique<Engine::AssetDatabase>(_root);
    }
    ~UIFrameworkTestBase() override
    {
        App.reset(); // the world goes before the templates it was built from
        _assets.reset();
        std::filesystem::remove_all(_root);
    }

    /// templates/<Class>.json: a full-screen root with the entity, a probe, a 200 × 200 button at the
    /// centre and an inactive button 400 units above it.
    void WriteEntity(const std::string& cls, const std::string& fields = "{}")
    {
        Write("templates/" + cls + ".json", R"({"name": ")" + cls + R"(",
          "behaviours": [
            {"type": "Engine::RectTransform", "fields": {"AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0]}},
            {"type": "UIFrameworkTest::)" + cls +
                                                R"(", "fields": )" + fields + R"(},
            {"type": "UIFrameworkTest::ActivityProbe"}],
          "children": [
            {"name": "Button", "behaviours": [
              {"type": "Engine::RectTransform", "fields": {"AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5], "SizeDelta": [200, 200]}},
              {"type": "Engine::Image"}, {"type": "Engine::Button"}]},
            {"name": "HiddenButton", "active": false, "behaviours": [
              {"type": "Engine::RectTransform", "fields": {"AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5],
                                                          "AnchoredPosition": [0, 400], "SizeDelta": [200, 200]}},
              {"type": "Engine::Image"}, {"type": "Engine::Button"}]}]})");
    }

    /// A new application and asset database (which caches what it read), for a test that starts twice.
    void Restart()
    {
        App.reset();
        _assets = std::make_unique<Engine::AssetDatabase>(_root);
        App = std::make_unique<Engine::Application>(MakeDef());
        Record::Get() = Record{};
    }

    void Write(const std::string& path, const std::string& text) { std::ofstream(_root / path) << text; }

    /// Writes the config and the manager's template, instantiates it and returns the manager (nullptr if it
    /// destroyed itself). `managerFields` are extra fields of the UIManager ("" for none).
    UIManager* StartUI(const std::vector<Entry>& entries, const std::string& managerFields = "",
                       bool withConfig = true)
    {
        std::string list;
        for (const Entry& e : entries)
        {
            if (!list.empty())
                list += ", ";
            list += R"({"Template": )" +
                    (e.Template.empty() ? "null" : "\"templates/" + e.Template + ".json\"") +
                    R"(, "LoadAtStartUp": )" + (e.LoadAtStartUp ? "true" : "false") + "}";
        }
        Write("configs/UI.json",
              R"({"type": "Vantor::Core::UI::UIConfig", "fields": {"UIEntities": [)" + list + "]}}");
        std::string fields = withConfig ? R"("_uiConfig": "configs/UI.json")" : "";
        if (!managerFields.empty())
            fields += (fields.empty() ? "" : ", ") + managerFields;
        Write("templates/UIRoot.json", R"({"name": "UI", "behaviours": [
            {"type": "Engine::RectTransform"},
            {"type": "Engine::CanvasScaler", "fields": {"ReferenceResolution": [1080, 1920], "MatchWidthOrHeight": 0}},
            {"type": "Engine::Canvas"},
            {"type": "Vantor::Core::UI::Manager::UIManager", "fields": {)" +
                                           fields + "}}]}");
        Engine::SceneObject& root =
            Engine::ObjectTemplate(*_assets, "templates/UIRoot.json").Instantiate(World());
        _uiRoot = root.GetHandle();
        return root.GetBehaviour<UIManager>();
    }

    /// The eight entities most tests use, all created at start-up.
    UIManager& StartStandardUI(const std::string& managerFields = R"("_startFaded": false)")
    {
        UIManager* manager =
            StartUI({{"WA"}, {"WB"}, {"WSolo"}, {"PP"}, {"PQ"}, {"PR"}, {"PSelf"}, {"PPop"}}, managerFields);
        Record::Get().Trace.clear();
        return *manager;
    }

    UIManager& M() { return *Vantor::Core::ManagersCore::Managers::Resolve<UIManager>(); }
    template <class T>
    T& E()
    {
        T* entity = M().ResolveUIEntity<T>();
        if (!entity)
            throw std::logic_error("entity not registered");
        return *entity;
    }
    std::vector<std::string>& Trace() { return Record::Get().Trace; }
    std::vector<std::string> TakeTrace() { return std::exchange(Record::Get().Trace, {}); }

    /// Names of the manager's history, oldest first.
    std::vector<std::string> History()
    {
        std::vector<std::string> names;
        for (const auto& w : M().WindowsStack())
            names.push_back(w ? w->ClassName() : "<destroyed>");
        return names;
    }
    std::vector<std::string> ShownPanels()
    {
        std::vector<std::string> names;
        for (const auto& p : M().ShowedPanels())
            names.push_back(p ? p->ClassName() : "<destroyed>");
        return names;
    }
    std::string Current()
    {
        const auto current = M().CurrentWindow().Value();
        return current ? current->ClassName() : "<none>";
    }
    /// Presses and releases the primary pointer at `p` (screen pixels).
    static void Tap(glm::vec2 p)
    {
        Engine::EventSystem::PointerDown(0, p);
        Engine::EventSystem::PointerUp(0, p);
    }
    static constexpr glm::vec2 Centre{540.0f, 960.0f};

    std::filesystem::path _root;
    std::unique_ptr<Engine::AssetDatabase> _assets;
    Engine::Handle<Engine::SceneObject> _uiRoot;
};

} // namespace UIFrameworkTest
