/*
 * Joins each entry's opening and completion in that order, whichever arrives first; a number waits
 * in at most one of the two maps and is forgotten once its entry is answered.
 */
#include "ui/history_entries.h"

#include <utility>

namespace voxmere::ui {

std::optional<std::string> HistoryEntries::open(std::int64_t number, std::string text) {
    if (number == 0) {
        unnumbered_ += text;
        return std::nullopt;
    }
    if (auto early = earlyCompletions_.find(number); early != earlyCompletions_.end()) {
        std::string entry = std::move(text) + early->second;
        earlyCompletions_.erase(early);
        return entry;
    }
    // A repeated opening for a number still waiting is appended, not replaced.
    openings_[number] += text;
    return std::nullopt;
}

std::optional<std::string> HistoryEntries::complete(std::int64_t number, std::string text) {
    // The exchange empties the buffer, so the next unnumbered entry starts afresh.
    if (number == 0) return std::exchange(unnumbered_, std::string()) + text;
    auto opening = openings_.find(number);
    if (opening == openings_.end()) {
        earlyCompletions_[number] += text;
        return std::nullopt;
    }
    std::string entry = std::move(opening->second) + text;
    openings_.erase(opening);
    return entry;
}

}  // namespace voxmere::ui
