/*
 * Turns what came back from a HART-IP server into outcomes and error sentences, without doing any
 * input or output itself. A received header is first matched to the sent one; the resulting answer
 * is then judged by the step it belongs to: session initiate, keep-alive or token passing. Each
 * judgement separates silence, a failed exchange and a message whose status must still be read.
 * The wording helpers keep no state, so the sentences depend only on their arguments.
 */
#include "hart/hart_ip_client.h"

#include <cctype>

namespace hart::ip {

Answers answers(const Header& sent, const Header& received) {
  // The sequence number must match for a NAK too, but its message id is not compared: a NAK with
  // the right sequence refuses the request whatever id it carries.
  if ((received.type != kResponse && received.type != kNak) || received.sequence != sent.sequence) return Answers::kNo;
  if (received.type == kNak) return Answers::kRefused;
  return received.id == sent.id ? Answers::kYes : Answers::kNo;
}

Answer refused() { return {std::nullopt, false, "it refused the message (NAK)"}; }

int tries_of(Transport transport, std::uint8_t id, int session_retries) {
  // Only session messages over UDP are repeated: with session_retries at 2 they get 3 tries, while
  // a token-passing frame gets 1 on either transport.
  return transport == Transport::kUdp && id != kTokenPassing ? 1 + session_retries : 1;
}

std::string closed_by_device(const std::string& where) {
  return "the HART-IP session with " + where + " was closed by the device";
}

std::string broke(const std::string& where, const std::string& error) {
  return "the HART-IP session with " + where + " broke: " + error;
}

std::string lost_by(const std::string& where, const Answer& answer) {
  return answer.closed ? closed_by_device(where) : broke(where, answer.error);
}

Initiated initiated(const std::string& where, const Answer& answer, int tries, std::uint32_t asked_ms) {
  if (!answer.message) {
    if (answer.silent) {
      return {std::nullopt, "no answer from " + where + " to the HART-IP session initiate after " +
                                std::to_string(tries) + (tries == 1 ? " try" : " tries")};
    }
    return {std::nullopt, "no HART-IP session with " + where + ": " + answer.error};
  }
  // 0: the session exists; 8: it exists with the timer adjusted. Anything else refuses it.
  const std::uint8_t status = answer.message->header.status;
  if (status == kSessionsInUse) return {std::nullopt, where + " has no room for another session"};
  if (status == kVersionNotSupported) {
    return {std::nullopt, where + " refused the session: it does not speak HART-IP version 1"};
  }
  if (status != kSuccess && status != kTimerAdjusted) {
    return {std::nullopt, where + " refused the session (HART-IP status " + std::to_string(status) + ")"};
  }
  // An accepted session whose body cannot be parsed still counts as established, with the
  // inactivity time that was asked for.
  auto granted = parse_session_initiate(answer.message->body);
  return {granted ? granted->inactivity_ms : asked_ms, {}};
}

std::optional<std::string> keep_alive_lost(const std::string& where, const Answer& answer) {
  // A reply with any status but success counts as a lost session, just as a missing one does.
  if (answer.message && answer.message->header.status == kSuccess) return std::nullopt;
  if (answer.silent) return "the HART-IP session with " + where + " was lost: no answer to its keep-alive";
  return closed_by_device(where);
}

Passed passed(const std::string& where, const Answer& answer) {
  // Silence fails this request only; the second member stays empty, whereas a text there means the
  // session is gone.
  if (answer.silent) return {LinkResult::silent(), {}};
  if (!answer.message) return {std::nullopt, lost_by(where, answer)};
  const std::uint8_t status = answer.message->header.status;
  if (status == kAccessRestricted) return {std::nullopt, closed_by_device(where)};
  if (status != kSuccess) {
    return {LinkResult::failed(where + " did not pass the frame on (HART-IP status " + std::to_string(status) + ")"),
            {}};
  }
  // A frame that does not parse is reported as damaged and leaves the session standing.
  auto parsed = parse_frame(answer.message->body);
  if (auto* e = std::get_if<FrameError>(&parsed)) return {LinkResult::damaged(e->reason), {}};
  return {LinkResult{std::get<Frame>(parsed), {}}, {}};
}

std::string lowercase_first(std::string text) {
  // The cast matters: std::tolower is undefined for negative values, which a plain char may hold.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string cannot_find_host(const std::string& host, const std::string& why) {
  return "cannot find the host " + host + (why.empty() ? "" : ": " + why);
}

std::string cannot_connect(const std::string& where, const std::string& why) {
  return "cannot connect to " + where + ": " + why;
}

std::string sending_failed(const std::string& system_message) {
  return "sending failed: " + lowercase_first(system_message);
}

std::string receiving_failed(const std::string& system_message) {
  return "receiving failed: " + lowercase_first(system_message);
}

std::optional<Message> message_of_datagram(ByteView datagram) {
  // A fresh decoder for each datagram keeps a truncated one from spilling into the next; anything
  // after the first message is dropped.
  StreamDecoder decoder;
  decoder.feed(datagram);
  auto next = decoder.next();
  if (!next || std::holds_alternative<StreamError>(*next)) return std::nullopt;
  return std::get<Message>(std::move(*next));
}

}  // namespace hart::ip
