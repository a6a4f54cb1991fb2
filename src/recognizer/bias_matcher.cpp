#include "recognizer/bias_matcher.h"

#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "settings/settings_data.h"

namespace voxmere::recognizer {

namespace {

// A set matches all its patterns under one set of options, so biases compiled under different
// options go to different sets.
auto optionsKey(const RE2::Options& options) {
    return std::make_tuple(options.encoding(), options.posix_syntax(), options.longest_match(),
                           options.literal(), options.never_nl(), options.dot_nl(),
                           options.never_capture(), options.case_sensitive(),
                           options.perl_classes(), options.word_boundary(), options.one_line());
}

// Hundreds of patterns share one automaton; its states are cached lazily up to this size.
constexpr std::int64_t setMemory = 64 << 20;

}  // namespace

struct BiasMatcher::Group {
    RE2::Options options;
    // Position in the bias list of each pattern, by its index in the set.
    std::vector<std::size_t> positions;
    std::vector<std::shared_ptr<const RE2>> expressions;
    std::unique_ptr<RE2::Set> set;

    // Matches the biases one by one: for a set that could not be built or ran out of memory.
    void matchEach(std::string_view text, std::vector<std::size_t>& out) const {
        for (std::size_t i = 0; i < expressions.size(); ++i) {
            if (RE2::PartialMatch(text, *expressions[i])) out.push_back(positions[i]);
        }
    }

    void match(std::string_view text, std::vector<std::size_t>& out) const {
        if (!set) return matchEach(text, out);
        std::vector<int> indices;
        RE2::Set::ErrorInfo error{};
        if (set->Match(text, &indices, &error)) {
            for (int index : indices) out.push_back(positions[static_cast<std::size_t>(index)]);
        } else if (error.kind != RE2::Set::kNoError) {
            matchEach(text, out);
        }
    }
};

BiasMatcher::BiasMatcher(const messaging::BiasList& biases) {
    for (std::size_t position = 0; position < biases.size(); ++position) {
        const auto& bias = biases[position];
        // A bias without a usable expression never matches, as with a match of its own.
        if (!bias || !bias->Reg || !bias->Reg->ok()) continue;
        const auto key = optionsKey(bias->Reg->options());
        auto group = std::find_if(groups_.begin(), groups_.end(),
                                  [&](const Group& g) { return optionsKey(g.options) == key; });
        if (group == groups_.end()) {
            group = groups_.insert(groups_.end(), Group{.options = bias->Reg->options()});
        }
        group->positions.push_back(position);
        group->expressions.push_back(bias->Reg);
    }
    for (Group& group : groups_) {
        RE2::Options options = group.options;
        options.set_max_mem(setMemory);
        options.set_log_errors(false);
        auto set = std::make_unique<RE2::Set>(options, RE2::UNANCHORED);
        bool added = true;
        for (const auto& expression : group.expressions) {
            added = set->Add(expression->pattern(), nullptr) >= 0;
            if (!added) break;
        }
        if (added && set->Compile()) group.set = std::move(set);
    }
}

BiasMatcher::BiasMatcher() = default;
BiasMatcher::BiasMatcher(BiasMatcher&&) noexcept = default;
BiasMatcher& BiasMatcher::operator=(BiasMatcher&&) noexcept = default;
BiasMatcher::~BiasMatcher() = default;

std::vector<std::size_t> BiasMatcher::matching(std::string_view text) const {
    std::vector<std::size_t> positions;
    for (const Group& group : groups_) group.match(text, positions);
    std::sort(positions.begin(), positions.end());
    return positions;
}

}  // namespace voxmere::recognizer
