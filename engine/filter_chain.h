// A chain of filter nodes in front of a channel's module. The chain always ends in its
// embedded terminal node (id 0), whose operations call the channel's module; inserted
// nodes are owned by the chain.
#pragma once

#include <cstdint>

#include "sotto/filters.h"

namespace sotto {

enum class ChainKind { input, output };

class FilterChain {
public:
    FilterChain() = default;
    FilterChain(const FilterChain &) = delete;
    FilterChain &operator=(const FilterChain &) = delete;
    ~FilterChain() { clear(); }

    // Empties the chain and installs the terminal node for `kind`, with `engine` as its
    // instance.
    void reset(ChainKind kind, Engine *engine) noexcept;

    FilterNode *head() const noexcept { return head_; }

    // Links `node` (descriptor already filled) at `position`, numbering it and creating
    // its filter instance. Returns the id, or the filter's failure status, in which case
    // the node has been freed.
    int32_t insert(FilterNode *node, int32_t position, Engine *engine) noexcept;

    // Removes the node chosen by `which` (FILTER_BY_NAME, FILTER_FIRST, FILTER_LAST or an
    // id); returns the id of the new head, or STATUS_FAILED when nothing matches.
    int32_t remove(const char *name, int32_t which) noexcept;

    void for_each(void *user_data, FilterVisitor visit) const;

    // Deletes every inserted filter, head first.
    void clear() noexcept;

private:
    int32_t free_id() const noexcept;
    FilterNode *insertion_target(int32_t position) const noexcept;
    FilterNode *select(const char *name, int32_t which) const noexcept;
    const char *name_of(FilterNode *node) const noexcept;
    void delete_filter(FilterNode *node) const noexcept;

    ChainKind kind_ = ChainKind::input;
    FilterNode *head_ = &terminal_;
    FilterNode terminal_{};
};

} // namespace sotto
