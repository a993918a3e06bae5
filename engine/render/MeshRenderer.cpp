/*
 * Validates mesh descriptions and keeps the per-context list of enabled mesh renderers. A
 * description set from code and one read from JSON both go through the same Problem() check before
 * they are stored, so a bad dimension is reported in the same words either way. Enabling a
 * renderer lists it and disabling or destroying it takes it out, so whoever draws can walk the
 * list without testing for enabled ones.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/EngineContext.h"
#include "engine/core/EnumNames.h"
#include "engine/core/TypeRegistration.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Engine {
namespace {

std::vector<MeshRenderer*>& VisibleRenderers()
{
    struct Slot // this function's own slot of the engine context
    {
        std::vector<MeshRenderer*> Value;
    };
    return ContextState<Slot>().Value;
}

/// "a Torus needs TubeRadius above zero, got -1"; empty when `value` is finite and above zero.
std::string CheckPositive(MeshShape shape, const char* name, float value)
{
    // NaN fails the comparison by itself, but positive infinity would pass it, hence isfinite.
    if (std::isfinite(value) && value > 0.0f)
        return {};
    std::ostringstream text;
    text << "a " << EnumNames<MeshShape>::NameOf(shape) << " needs " << name << " above zero, got " << value;
    return text.str();
}

} // namespace

std::string MeshDescription::Problem() const
{
    // Picks the first non-empty text, so one problem is reported at a time: a Torus with Radius 0
    // and TubeRadius -1 names Radius.
    const auto first = [](std::initializer_list<std::string> problems) {
        for (const std::string& p : problems)
            if (!p.empty())
                return p;
        return std::string();
    };
    // Only the dimensions a shape uses are checked; a Sphere with Height 0 has no problem.
    switch (Shape)
    {
    case MeshShape::Box:
        return first({CheckPositive(Shape, "Size.x", Size.x), CheckPositive(Shape, "Size.y", Size.y),
                      CheckPositive(Shape, "Size.z", Size.z)});
    case MeshShape::Torus:
        return first(
            {CheckPositive(Shape, "Radius", Radius), CheckPositive(Shape, "TubeRadius", TubeRadius)});
    case MeshShape::Cylinder:
        return first({CheckPositive(Shape, "Radius", Radius), CheckPositive(Shape, "Height", Height)});
    case MeshShape::Sphere:
        return CheckPositive(Shape, "Radius", Radius);
    case MeshShape::Quad:
        return first({CheckPositive(Shape, "Size.x", Size.x), CheckPositive(Shape, "Size.y", Size.y)});
    }
    // Reached when Shape holds a number that matches no enumerator, as a cast from an integer can
    // produce.
    return "unknown mesh shape " + std::to_string(static_cast<std::int32_t>(Shape));
}

void FieldCodec<MeshDescription>::Read(const nlohmann::json& value, MeshDescription& out,
                                       LoadContext& context)
{
    const TypeInfo& info = detail::ValueTypeInfo(typeid(MeshDescription), context);
    // Fields are read into a copy, and `out` is assigned last, so an exception on the way leaves
    // it as it was.
    MeshDescription read = out;
    detail::ReadValueFields(info, value, static_cast<void*>(&read), context);
    if (const std::string problem = read.Problem(); !problem.empty())
        context.Fail(problem);
    out = read;
}

MeshRenderer::~MeshRenderer()
{
    // Destruction disables first; this only guards a renderer freed while still listed.
    std::erase(VisibleRenderers(), this);
}

void MeshRenderer::SetMesh(const MeshDescription& mesh)
{
    // Checked before the assignment, so a refused mesh leaves the old one in place.
    if (const std::string problem = mesh.Problem(); !problem.empty())
        throw std::invalid_argument("MeshRenderer on " + Name() + ": " + problem);
    _mesh = mesh;
}

const std::vector<MeshRenderer*>& MeshRenderer::Visible() noexcept
{
    // This is the live list and not a copy: enabling or disabling a renderer while looping over it
    // can invalidate the loop's iterators.
    return VisibleRenderers();
}

void MeshRenderer::OnEnable()
{
    _pose.Reset();
    // Each enable appends, so a renderer switched off and on again moves behind the others.
    VisibleRenderers().push_back(this);
}

void MeshRenderer::OnDisable()
{
    std::erase(VisibleRenderers(), this);
}

} // namespace Engine

ENGINE_REGISTER_ENUM(Engine::MeshShape, {{"Box", Engine::MeshShape::Box},
                                         {"Torus", Engine::MeshShape::Torus},
                                         {"Cylinder", Engine::MeshShape::Cylinder},
                                         {"Sphere", Engine::MeshShape::Sphere},
                                         {"Quad", Engine::MeshShape::Quad}})
ENGINE_REGISTER_TYPE(Engine::MeshDescription, void,
                     ENGINE_FIELD(Shape) ENGINE_FIELD(Size) ENGINE_FIELD(Radius) ENGINE_FIELD(TubeRadius)
                         ENGINE_FIELD(Height))
ENGINE_REGISTER_TYPE(Engine::MeshRenderer, Engine::Behaviour,
                     ENGINE_PUBLIC_FIELD(_mesh) ENGINE_PUBLIC_FIELD(_material))
