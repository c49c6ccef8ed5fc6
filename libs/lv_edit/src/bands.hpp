#pragma once
// Work cut into bands on the data-parallel pool: each band is one task, run in any order, several at a
// time. A band that answers false stops the loop: no further band starts, bands under way finish.

#include <cstddef>
#include <functional>

namespace lv_edit {

// True when every band ran and answered true.
bool parallel_bands(std::size_t count, const std::function<bool(std::size_t band)>& band);

}  // namespace lv_edit
