// StreamToBuffer: uploads a frame's worth of data into the buffer bound to `target`, growing the buffer
// (to twice what is needed, at least `minimum` elements) only when the data outgrows it, so a steady frame
// reallocates nothing on the GPU either.
#pragma once

#include "engine/backends/gl/GlApi.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Engine::Backends {

template <class T>
void StreamToBuffer(GLenum target, const std::vector<T>& data, std::size_t& capacity, std::size_t minimum)
{
    if (data.size() > capacity)
    {
        capacity = std::max(data.size() * 2, minimum);
        glBufferData(target, static_cast<GLsizeiptr>(capacity * sizeof(T)), nullptr, GL_STREAM_DRAW);
    }
    if (!data.empty())
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data());
}

} // namespace Engine::Backends
