// Filter chains: insertion with reused ids, removal by selector, enumeration.
#include "engine/filter_chain.h"

#include <cstring>
#include <new>

#include "engine/descriptor_layout.h"
#include "engine/engine_core.h"
#include "engine/filter_operations.h"
#include "engine/linked_list.h"

namespace sotto {

// Clearing comes first because delete_filter picks the descriptor member by kind_; with the new
// kind already set, old nodes would be read through the wrong member.
void FilterChain::reset(ChainKind kind, Engine *engine) noexcept {
    clear();
    kind_ = kind;
    terminal_ = FilterNode{};
    if (kind == ChainKind::input) {
        terminal_.descriptor.input = input_terminal_descriptor();
    } else {
        terminal_.descriptor.output = output_terminal_descriptor();
    }
    // The terminal operations cast this instance back to Engine, so it must be the engine itself.
    terminal_.instance = engine;
    head_ = &terminal_;
}

// The name, new and delete slots lie at the same places in both descriptor kinds, but
// each is read through the member the node was filled with.
const char *FilterChain::name_of(FilterNode *node) const noexcept {
    const char *(*name)(void) = kind_ == ChainKind::input ? node->descriptor.input.name : node->descriptor.output.name;
    return name != nullptr ? name() : nullptr;
}

// Runs only the filter's own delete, which may be absent because fill_pass_on leaves that slot
// alone. Freeing the node is left to the caller.
void FilterChain::delete_filter(FilterNode *node) const noexcept {
    void (*destroy)(void *) =
        kind_ == ChainKind::input ? node->descriptor.input.delete_instance : node->descriptor.output.delete_instance;
    if (destroy != nullptr) {
        destroy(node->instance);
    }
}

// Finds the lowest unused id from 1 up. After a match the scan restarts at the head, since a node
// already passed may hold the next number: with ids 2 and 1 in that order, 1 is taken, then 2 is
// found on the second pass, and 3 is returned. The terminal's 0 cannot match.
int32_t FilterChain::free_id() const noexcept {
    int32_t id = 1;
    for (const FilterNode *node = head_; node != nullptr;) {
        if (node->id == id) {
            ++id;
            node = head_;
        } else {
            node = node->next;
        }
    }
    return id;
}

// Returns the node that the new one goes in front of. A position above 1 is the id of that node;
// if no node has it, the walk ends at the terminal, and so do the other positions of 1 or less.
// The new filter then sits last, next to the module.
FilterNode *FilterChain::insertion_target(int32_t position) const noexcept {
    if (position == FILTER_FIRST) {
        return head_;
    }
    const int32_t wanted = position > 1 ? position : 0;
    FilterNode *node = head_;
    while (node->id != wanted && node->next != nullptr) {
        node = node->next;
    }
    return node;
}

// Takes ownership of the node in both outcomes. The id is chosen before the filter's new call,
// which receives it, and while the node is still outside the chain.
int32_t FilterChain::insert(FilterNode *node, int32_t position, Engine *engine) noexcept {
    node->id = free_id();
    node->instance = nullptr;
    FilterNode *target = insertion_target(position);
    int32_t (*create)(void **, int32_t, Engine *) =
        kind_ == ChainKind::input ? node->descriptor.input.new_instance : node->descriptor.output.new_instance;
    if (create != nullptr) {
        // A filter that refuses has not been linked yet, so freeing its node leaves the chain as
        // it was.
        const int32_t status = create(&node->instance, node->id, engine);
        if (status != STATUS_OK) {
            delete node;
            return status;
        }
    }
    // There is no case for an empty chain, because the target is at least the terminal. A target
    // without a predecessor is the head, so the new node becomes the head. target->prev is
    // overwritten last, since the lines before still read it.
    node->next = target;
    node->prev = target->prev;
    if (target->prev != nullptr) {
        target->prev->next = node;
    } else {
        head_ = node;
    }
    target->prev = node;
    return node->id;
}

// On an empty chain FILTER_FIRST yields the terminal and FILTER_LAST yields null; remove refuses
// both. The name matters only with FILTER_BY_NAME.
FilterNode *FilterChain::select(const char *name, int32_t which) const noexcept {
    if (which == FILTER_BY_NAME) {
        if (name == nullptr || name[0] == '\0') {
            return nullptr;
        }
        // When several filters share a name, the one nearest the head is chosen.
        for (FilterNode *node = head_; node != &terminal_; node = node->next) {
            const char *own = name_of(node);
            if (own != nullptr && std::strcmp(own, name) == 0) {
                return node;
            }
        }
        return nullptr;
    }
    if (which == FILTER_FIRST) {
        return head_;
    }
    if (which == FILTER_LAST) {
        return terminal_.prev;
    }
    // The special selectors have been handled above; another value below 1 is taken as id 1, so
    // the terminal's 0 cannot be selected.
    const int32_t id = which < 1 ? 1 : which;
    for (FilterNode *node = head_; node != &terminal_; node = node->next) {
        if (node->id == id) {
            return node;
        }
    }
    return nullptr;
}

int32_t FilterChain::remove(const char *name, int32_t which) noexcept {
    FilterNode *node = select(name, which);
    if (node == nullptr || node == &terminal_) {
        return STATUS_FAILED;
    }
    // Unlinked first, so that the chain no longer leads to this node while its filter is being
    // deleted.
    unlink_node(head_, node);
    delete_filter(node);
    delete node;
    // When the last inserted filter has gone, the head is the terminal and the result is 0.
    return head_->id;
}

// The next node is read before the visit, so a visitor may remove the node it is given. It must
// not remove the one after it, which the saved pointer still names. The terminal is not visited.
void FilterChain::for_each(void *user_data, FilterVisitor visit) const {
    for (FilterNode *node = head_; node != &terminal_;) {
        FilterNode *next = node->next;
        visit(user_data, node);
        node = next;
    }
}

// Back links are not repaired during the loop, so terminal_.prev would still name a freed node at
// the end; FILTER_LAST and the next insertion both read it.
void FilterChain::clear() noexcept {
    while (head_ != &terminal_) {
        FilterNode *next = head_->next;
        delete_filter(head_);
        delete head_;
        head_ = next;
    }
    terminal_.prev = nullptr;
}

} // namespace sotto

namespace {

// Runs before a node is allocated, so a refusal has nothing to undo. The name is required.
template <typename Filter> int32_t check_filter(const Filter *filter, int32_t position) {
    if (filter == nullptr || filter->name == nullptr || position < FILTER_FIRST) {
        return STATUS_BAD_PARAMETER;
    }
    if (!sotto::version_accepted(filter->version)) {
        return STATUS_BAD_VERSION;
    }
    return STATUS_OK;
}

// A node takes a copy of its filter's descriptor, with pass-on operations in the slots
// the filter leaves empty.
void fill_node(FilterNode &node, const InputFilter &filter) {
    // The order matters: copying leaves null the slots that a base-layout filter does not hold,
    // and filling then gives those slots an operation too.
    sotto::copy_descriptor(node.descriptor.input, filter);
    sotto::fill_pass_on(node.descriptor.input);
}

void fill_node(FilterNode &node, const OutputFilter &filter) {
    sotto::copy_descriptor(node.descriptor.output, filter);
    sotto::fill_pass_on(node.descriptor.output);
}

// Returns the new filter's id or a failure status. After insert is called the node must not be
// touched here, because a failing insert has already freed it.
template <typename Filter>
int32_t insert_filter(Engine *engine, sotto::FilterChain EngineCore::*chain, const Filter *filter, int32_t position) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    if (const int32_t status = check_filter(filter, position); status != STATUS_OK) {
        return status;
    }
    FilterNode *node = new (std::nothrow) FilterNode{};
    if (node == nullptr) {
        return STATUS_NO_MEMORY;
    }
    fill_node(*node, *filter);
    return (engine->core->*chain).insert(node, position, engine);
}

int32_t remove_filter(Engine *engine, sotto::FilterChain EngineCore::*chain, const char *name, int32_t which) {
    return sotto::engine_usable(engine) ? (engine->core->*chain).remove(name, which) : STATUS_FAILED;
}

int32_t for_each_filter(Engine *engine, sotto::FilterChain EngineCore::*chain, void *user_data, FilterVisitor visit) {
    if (!sotto::engine_usable(engine) || visit == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    (engine->core->*chain).for_each(user_data, visit);
    return STATUS_OK;
}

} // namespace

extern "C" {

// The id returned on success can be passed to remove_input_filter. Input and output chains number
// their filters separately, so the same id can exist in both.
int32_t insert_input_filter(Engine *engine, const InputFilter *filter, int32_t position) {
    return insert_filter(engine, &EngineCore::input_chain, filter, position);
}

int32_t insert_output_filter(Engine *engine, const OutputFilter *filter, int32_t position) {
    return insert_filter(engine, &EngineCore::output_chain, filter, position);
}

int32_t remove_input_filter(Engine *engine, const char *name, int32_t which) {
    return remove_filter(engine, &EngineCore::input_chain, name, which);
}

int32_t remove_output_filter(Engine *engine, const char *name, int32_t which) {
    return remove_filter(engine, &EngineCore::output_chain, name, which);
}

int32_t for_each_input_filter(Engine *engine, void *user_data, FilterVisitor visit) {
    return for_each_filter(engine, &EngineCore::input_chain, user_data, visit);
}

int32_t for_each_output_filter(Engine *engine, void *user_data, FilterVisitor visit) {
    return for_each_filter(engine, &EngineCore::output_chain, user_data, visit);
}

} // extern "C"
