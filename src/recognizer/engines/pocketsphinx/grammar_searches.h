#pragma once
// Which named search of the decoder holds which command grammar. A vocabulary seen before (a mode
// switched off again, a window focused again) selects the search built for it instead of building
// it anew: the library leaks part of every grammar it parses, and a mode switched to and fro a
// thousand times must not cost the user memory. A search is only ever rebuilt under a name the
// decoder does not hold, because replacing the decoder's own search frees it under the decoder.

#include <array>
#include <cstdint>
#include <string>

namespace voxmere::recognizer {

class GrammarSearches {
public:
    // Grammars kept at once: every combination of modes a user switches between in a session,
    // at a few hundred kilobytes each.
    static constexpr std::size_t capacity = 8;

    struct Choice {
        std::string name;
        // The grammar must be built under the name before the search is used.
        bool build = false;
    };

    // The search for the grammar: the one that holds it already, else the free or least
    // recently used name other than inUse (the search the decoder holds now).
    Choice choose(const std::string& jsgf, const std::string& inUse);
    // The grammar under the name could not be built: the name holds nothing.
    void forget(const std::string& name);
    // Words were added to the dictionary: each kept grammar is built again when next chosen,
    // so that it takes them up.
    void dictionaryChanged();

private:
    struct Slot {
        std::string jsgf;
        std::uint64_t lastUse = 0;
        bool current = false;
    };
    static std::string name(std::size_t slot);

    std::array<Slot, capacity> slots_;
    std::uint64_t uses_ = 0;
};

}  // namespace voxmere::recognizer
