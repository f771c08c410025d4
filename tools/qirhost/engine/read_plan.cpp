#include "tools/qirhost/engine/read_plan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "hart/codec.h"

namespace qirhost {
namespace {

// The request's index variable when the request holds nothing else; empty for an empty request; nothing
// when it carries values (a tag to look for).
std::optional<std::wstring> request_index(const hart::CommandDef& command) {
  std::wstring index;
  for (const auto& item : command.request) {
    if (item.constant || !item.index || item.variable.empty()) return std::nullopt;
    index = item.variable;
  }
  return index;
}

// The bytes the items take, masked neighbours sharing a byte as the codec packs them; nothing when an item
// cannot travel (an unresolved reference, an unknown variable).
std::optional<std::size_t> data_bytes(const std::vector<hart::DataItemDef>& items, hart::Definitions& definitions,
                                      const hart::ValueStore& values) {
  std::size_t bytes = 0;
  std::uint8_t shared_bits = 0;
  bool sharing = false;
  for (const auto& item : items) {
    if (item.constant) {
      ++bytes;
      sharing = false;
      continue;
    }
    if (item.variable.empty()) return std::nullopt;
    auto def = definitions.variable(item.variable, values);
    if (!def) return std::nullopt;
    if (item.mask == 0) {
      bytes += hart::wire_size(def->type);
      sharing = false;
    } else if (!sharing || (shared_bits & item.mask)) {
      ++bytes;
      sharing = true;
      shared_bits = item.mask;
    } else {
      shared_bits |= item.mask;
    }
  }
  return bytes;
}

// Sets an index for the time a layout is computed, and puts the host's value back afterwards.
class HeldIndex {
 public:
  HeldIndex(hart::ValueStore& values, const std::wstring& variable, const host::Variant& value)
      : values_(values), variable_(variable), held_(values.contains(variable)), kept_(values.get(variable)) {
    values_.set(variable_, value);
  }
  ~HeldIndex() {
    if (held_)
      values_.set(variable_, kept_);
    else
      values_.erase(variable_);
  }
  HeldIndex(const HeldIndex&) = delete;
  HeldIndex& operator=(const HeldIndex&) = delete;

 private:
  hart::ValueStore& values_;
  std::wstring variable_;
  bool held_;
  host::Variant kept_;
};

struct Candidate {
  PlannedRead read;
  std::set<std::size_t> covers;  // positions in the wanted list
};

class Planner {
 public:
  Planner(hart::Definitions& definitions, hart::ValueStore& values, const std::vector<std::wstring>& wanted)
      : definitions_(definitions), values_(values), wanted_(wanted) {
    for (std::size_t i = 0; i < wanted.size(); ++i) position_.emplace(wanted[i], i);
  }

  void gather() {
    for (int number : definitions_.command_numbers()) {
      auto command = definitions_.command(number, values_);
      if (!command || command->operation != hart::Operation::Read) continue;
      auto index = request_index(*command);
      if (!index) continue;
      if (index->empty()) {
        consider(*command, {}, {});
        continue;
      }
      auto index_def = definitions_.variable(*index, values_);
      if (!index_def) continue;
      for (const auto& [value, text] : index_def->entries) {
        HeldIndex held(values_, *index, value);
        if (auto layout = definitions_.command(number, values_)) consider(*layout, *index, value);
      }
    }
  }

  ReadPlan choose() {
    ReadPlan plan;
    std::vector<std::size_t> carriers(wanted_.size(), 0);
    for (const auto& candidate : candidates_)
      for (std::size_t w : candidate.covers) ++carriers[w];
    std::set<std::size_t> uncovered;
    for (std::size_t w = 0; w < wanted_.size(); ++w) {
      if (carriers[w] == 0)
        plan.unreadable.push_back(wanted_[w]);
      else
        uncovered.insert(w);
    }
    std::vector<std::size_t> chosen;
    auto take = [&](std::size_t c) {
      chosen.push_back(c);
      for (std::size_t w : candidates_[c].covers) uncovered.erase(w);
    };
    // A value only one command carries decides that command.
    for (std::size_t c = 0; c < candidates_.size(); ++c) {
      const bool only_carrier = std::any_of(candidates_[c].covers.begin(), candidates_[c].covers.end(),
                                            [&](std::size_t w) { return carriers[w] == 1; });
      if (only_carrier && std::find(chosen.begin(), chosen.end(), c) == chosen.end()) take(c);
    }
    // Then the command that reads the most of what is left per byte on the line, the shorter one on a tie.
    while (!uncovered.empty()) {
      std::optional<std::size_t> best;
      std::size_t best_new = 0;
      for (std::size_t c = 0; c < candidates_.size(); ++c) {
        std::size_t fresh = 0;
        for (std::size_t w : candidates_[c].covers) fresh += uncovered.count(w);
        if (fresh == 0) continue;
        const std::size_t bytes = candidates_[c].read.line_bytes;
        if (!best || fresh * candidates_[*best].read.line_bytes > best_new * bytes ||
            (fresh * candidates_[*best].read.line_bytes == best_new * bytes &&
             bytes < candidates_[*best].read.line_bytes)) {
          best = c;
          best_new = fresh;
        }
      }
      take(*best);
    }
    drop_redundant(chosen);
    std::sort(chosen.begin(), chosen.end());  // candidates were gathered by command number, then index
    for (std::size_t c : chosen) plan.reads.push_back(candidates_[c].read);
    return plan;
  }

 private:
  void consider(const hart::CommandDef& layout, const std::wstring& index_variable, const host::Variant& index) {
    Candidate candidate;
    for (const auto& item : layout.reply) {
      if (item.constant || item.info || item.index || item.variable.empty()) continue;
      auto it = position_.find(item.variable);
      if (it == position_.end() || !candidate.covers.insert(it->second).second) continue;
      candidate.read.wanted.push_back(item.variable);
    }
    if (candidate.covers.empty()) return;
    auto request = data_bytes(layout.request, definitions_, values_);
    auto reply = data_bytes(layout.reply, definitions_, values_);
    if (!request || !reply) return;  // a layout that cannot travel reads nothing
    candidate.read.command = layout.number;
    candidate.read.index_variable = index_variable;
    candidate.read.index = index;
    candidate.read.line_bytes = line_frame_bytes(*request) + line_frame_bytes(*reply);
    candidates_.push_back(std::move(candidate));
  }

  // A command whose values the other chosen commands carry as well is not needed: the longest go first.
  void drop_redundant(std::vector<std::size_t>& chosen) {
    std::vector<std::size_t> by_length = chosen;
    std::stable_sort(by_length.begin(), by_length.end(), [&](std::size_t a, std::size_t b) {
      return candidates_[a].read.line_bytes > candidates_[b].read.line_bytes;
    });
    for (std::size_t c : by_length) {
      std::map<std::size_t, int> carried;
      for (std::size_t other : chosen)
        if (other != c)
          for (std::size_t w : candidates_[other].covers) ++carried[w];
      const bool needed = std::any_of(candidates_[c].covers.begin(), candidates_[c].covers.end(),
                                      [&](std::size_t w) { return carried[w] == 0; });
      if (!needed) chosen.erase(std::find(chosen.begin(), chosen.end(), c));
    }
  }

  hart::Definitions& definitions_;
  hart::ValueStore& values_;
  const std::vector<std::wstring>& wanted_;
  std::map<std::wstring, std::size_t> position_;
  std::vector<Candidate> candidates_;
};

}  // namespace

ReadPlan plan_reads(hart::Definitions& definitions, hart::ValueStore& values, const std::vector<std::wstring>& wanted) {
  Planner planner(definitions, values, wanted);
  planner.gather();
  return planner.choose();
}

}  // namespace qirhost
