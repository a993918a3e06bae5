// Reading an ObservableValue<T> field from data: the value is read as a T and assigned, so a loaded field
// notifies its subscribers like any other assignment.
#pragma once

#include "engine/core/FieldCodec.h"
#include "engine/reactive/ObservableValue.h"

namespace Engine {

template <class T>
struct FieldCodec<ObservableValue<T>>
{
    static void Read(const nlohmann::json& value, ObservableValue<T>& out, LoadContext& context)
    {
        T read = out.Value();
        FieldCodec<T>::Read(value, read, context);
        out = std::move(read);
    }
};

} // namespace Engine
