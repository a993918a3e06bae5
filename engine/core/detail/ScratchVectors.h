// ScratchVectors: vectors lent for the length of one call and given back with their capacity, so a pass
// that needs a few lists (collecting what it destroys, say) allocates nothing once warm. Nested and
// re-entrant calls each borrow a vector of their own.
#pragma once

#include <utility>
#include <vector>

namespace Engine::detail {

template <class T>
class ScratchVectors
{
public:
    /// An empty vector, with whatever capacity it had when last given back, for the borrower's scope.
    class Lent
    {
    public:
        explicit Lent(ScratchVectors& from) : _from(&from)
        {
            if (!from._free.empty())
            {
                Items = std::move(from._free.back());
                from._free.pop_back();
            }
        }
        ~Lent()
        {
            Items.clear();
            _from->_free.push_back(std::move(Items));
        }
        Lent(const Lent&) = delete;
        Lent& operator=(const Lent&) = delete;

        std::vector<T> Items;

    private:
        ScratchVectors* _from;
    };

private:
    std::vector<std::vector<T>> _free;
};

} // namespace Engine::detail
