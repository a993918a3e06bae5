// Starting a task without waiting for it.
#pragma once

#include "engine/async/AsyncTask.h"

namespace Vantor::Core::Extensions {

struct AsyncTaskExtension
{
    /// Lets `source` run on while the caller continues at once. An error it ends with is reported by the
    /// platform as unhandled and never reaches the caller.
    template <class T>
    static void RunParallel(Engine::AsyncTask<T> source)
    {
        source.Forget();
    }
};

} // namespace Vantor::Core::Extensions
