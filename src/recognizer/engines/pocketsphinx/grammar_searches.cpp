#include "recognizer/engines/pocketsphinx/grammar_searches.h"

#include <fmt/format.h>

namespace voxmere::recognizer {

std::string GrammarSearches::name(std::size_t slot) { return fmt::format("commands {}", slot); }

GrammarSearches::Choice GrammarSearches::choose(const std::string& jsgf, const std::string& inUse) {
    ++uses_;
    for (std::size_t slot = 0; slot < capacity; ++slot) {
        if (slots_[slot].current && slots_[slot].jsgf == jsgf) {
            slots_[slot].lastUse = uses_;
            return {.name = name(slot), .build = false};
        }
    }
    // Never used slots have lastUse 0 and are taken first. With more than one slot there is
    // always one besides the search in use.
    std::size_t chosen = capacity;
    for (std::size_t slot = 0; slot < capacity; ++slot) {
        if (name(slot) == inUse) continue;
        if (chosen == capacity || slots_[slot].lastUse < slots_[chosen].lastUse) chosen = slot;
    }
    slots_[chosen] = {.jsgf = jsgf, .lastUse = uses_, .current = true};
    return {.name = name(chosen), .build = true};
}

void GrammarSearches::forget(const std::string& searchName) {
    for (std::size_t slot = 0; slot < capacity; ++slot) {
        if (name(slot) == searchName) slots_[slot] = {};
    }
}

void GrammarSearches::dictionaryChanged() {
    for (Slot& slot : slots_) slot.current = false;
}

}  // namespace voxmere::recognizer
