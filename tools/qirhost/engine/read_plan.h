// Which commands read a set of values: every read command whose request carries nothing but an index is a
// candidate (an indexed command once for each index it offers), and the plan takes the candidates that
// together carry every wanted value with the fewest bytes on the line, each command (and each index) once.
// So a value a universal or common-practice command carries anyway is not read again on its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hart/definitions.h"

namespace qirhost {

struct PlannedRead {
  int command = -1;
  std::wstring index_variable;  // empty unless the command is indexed
  host::Variant index;
  std::vector<std::wstring> wanted;  // the wanted values the reply carries, in frame order
  std::size_t line_bytes = 0;        // request and reply on a serial line, preambles included
};

struct ReadPlan {
  std::vector<PlannedRead> reads;        // by command number, then index
  std::vector<std::wstring> unreadable;  // wanted values no read command carries
};

// Preambles before each frame on the line, as HART starts with them; the device may ask for more.
inline constexpr std::size_t kLinePreambles = 5;
// A frame on a serial line with `data` bytes after the byte count (a reply's two status bytes included):
// preambles, delimiter, unique address (5), command, byte count, data, check byte.
constexpr std::size_t line_frame_bytes(std::size_t data, std::size_t preambles = kLinePreambles) {
  return preambles + 1 + 5 + 1 + 1 + data + 1;
}

// `values` decide the layouts (and an indexed command's index is set in them only while its layout is
// computed).
ReadPlan plan_reads(hart::Definitions& definitions, hart::ValueStore& values, const std::vector<std::wstring>& wanted);

}  // namespace qirhost
