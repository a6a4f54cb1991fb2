#pragma once
// Finds which active biases match an alternative in one pass over its text, instead of one
// regular-expression match per bias: the biases are compiled together once, when they change.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "messaging/requests.h"

namespace re2 {
class RE2;
}  // namespace re2

namespace voxmere::recognizer {

class BiasMatcher {
public:
    BiasMatcher();
    explicit BiasMatcher(const messaging::BiasList& biases);
    BiasMatcher(BiasMatcher&&) noexcept;
    BiasMatcher& operator=(BiasMatcher&&) noexcept;
    ~BiasMatcher();

    // The positions in the list of the biases whose expression occurs in text, in list order;
    // the same answer as matching each bias's own expression anywhere in the text.
    std::vector<std::size_t> matching(std::string_view text) const;

private:
    struct Group;
    std::vector<Group> groups_;
};

}  // namespace voxmere::recognizer
