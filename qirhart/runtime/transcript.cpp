/*
 * Writes events as JSON lines, flushing each so readers can follow the run.
 */
#include "qirhart/runtime/transcript.h"

namespace qirhart::runtime {

void JsonLinesTranscript::event(const Event& event) { out_ << event.dump() << "\n" << std::flush; }

}  // namespace qirhart::runtime
