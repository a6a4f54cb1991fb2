#pragma once
// Assembles history entries from their two halves: the opening that the recognizer or mimic
// sends ("\n3. Mimic: ... -> ") and the completion that tells what was done. Entries opened
// under a number are matched by it, so that phrases queued while the interpreter is busy each
// keep their own result, whatever arrives in between.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace voxmere::ui {

class HistoryEntries {
public:
    // The opening of entry number (0: the one unnumbered entry). Answers the whole entry when
    // its completion came first, which happens when the interpreter finishes a phrase before
    // the opening that was sent after handing it over arrives.
    std::optional<std::string> open(std::int64_t number, std::string text);
    // The completion of entry number; answers the whole entry once its opening is there. An
    // unnumbered completion closes whatever unnumbered opening there is, or stands alone.
    std::optional<std::string> complete(std::int64_t number, std::string text);

private:
    std::string unnumbered_;
    std::map<std::int64_t, std::string> openings_;
    std::map<std::int64_t, std::string> earlyCompletions_;
};

}  // namespace voxmere::ui
