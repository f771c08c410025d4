/*
 * Turns variable values into the data bytes of a command and back by walking a layout of data
 * items. encode and decode follow the same rule for masked items that share a byte, so a layout
 * reads back as it was written. Both take the type of a variable from type_of, which asks the
 * definitions once and caches the answer. encode throws at the first item it cannot send, while
 * decode reports through Decoded and keeps what it read before stopping. Decoding changes no
 * variable: that takes a separate call of store.
 */
#include "hart/codec.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace hart {

namespace {

// Words a value for the error messages below, which read as "needs a number, has ...".
std::string describe(const host::Variant& v) {
  switch (host::type_of(v)) {
    case host::VariantType::Empty: return "no value";
    case host::VariantType::Str: return "the text \"" + narrow(std::get<host::WText>(v)) + "\"";
    default: {
      char text[40];
      std::snprintf(text, sizeof text, "%.9g", host::to_double(v));
      return text;
    }
  }
}

// The number a value holds: numbers as they are, texts that read wholly as a number; nothing otherwise.
std::optional<double> number_of(const host::Variant& v) {
  if (host::is_number(v)) return host::to_double(v);
  if (auto* text = std::get_if<host::WText>(&v)) {
    std::string s = narrow(*text);
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // The whole text must be consumed: "12.5" is a number, "12.5 mA" is not. strtod also takes
    // "inf" and "nan", so callers that need a finite value must check for it themselves.
    if (end && *end == '\0') return d;
  }
  return std::nullopt;
}

// Gives the integer for the integral kinds, also from a text such as "12". NaN and infinity are
// refused first. The limit of 9.0e15 lies below 2^53, so a double still holds each whole number
// exactly and the cast cannot overflow.
std::int64_t whole_number(const host::Variant& v) {
  auto d = number_of(v);
  if (!d) throw EncodingError("needs a number, has " + describe(v));
  if (!std::isfinite(*d) || std::floor(*d) != *d) throw EncodingError("needs a whole number, has " + describe(v));
  if (std::fabs(*d) > 9.0e15) throw EncodingError("value " + describe(v) + " is out of range");
  return static_cast<std::int64_t>(*d);
}

// An empty value counts as an empty text here, which packed ASCII fills with spaces and parse_date
// refuses. encode turns empty values of unmasked items away before they get this far.
std::string text_of(const host::Variant& v) {
  if (auto* text = std::get_if<host::WText>(&v)) return narrow(*text);
  if (host::is_empty(v)) return {};
  throw EncodingError("needs a text, has " + describe(v));
}

bool is_integral_kind(TypeKind kind) {
  return kind == TypeKind::Integer || kind == TypeKind::Unsigned || kind == TypeKind::Enumerated ||
         kind == TypeKind::BitEnumerated || kind == TypeKind::Index;
}

// Constants and unresolved references have no name, so they are called by their position counted
// from 1.
std::string item_name(const DataItemDef& item, std::size_t position) {
  return item.variable.empty() ? "item " + std::to_string(position + 1) : narrow(item.variable);
}

// The distance of the lowest set bit from bit 0: 0x30 gives 4. The mask must not be 0, which would
// give 32; both callers handle unmasked items before they come here.
int mask_shift(std::uint8_t mask) { return std::countr_zero(static_cast<unsigned>(mask)); }

}  // namespace

// For packed ASCII the type's size counts characters, not bytes: 8 characters take 6 bytes.
std::size_t wire_size(const VarType& type) {
  switch (type.kind) {
    case TypeKind::Float: return 4;
    case TypeKind::PackedAscii: return packed_size(static_cast<std::size_t>(type.size));
    case TypeKind::Date: return 3;
    default: return static_cast<std::size_t>(type.size);
  }
}

void encode_value(Bytes& out, const VarType& type, const host::Variant& value) {
  if (is_integral_kind(type.kind)) {
    if (type.size < 1 || type.size > 4) throw EncodingError("has an integer size of " + std::to_string(type.size));
    std::int64_t n = whole_number(value);
    unsigned bits = static_cast<unsigned>(8 * type.size);
    if (type.kind == TypeKind::Integer) {
      // Computed in 64 bits so that a size of 4 does not overflow. A size of 1 gives -128 to 127.
      // The check has to come before put_signed, which drops the higher bytes without a word.
      std::int64_t lo = -(std::int64_t{1} << (bits - 1)), hi = (std::int64_t{1} << (bits - 1)) - 1;
      if (n < lo || n > hi) {
        throw EncodingError("value " + std::to_string(n) + " does not fit " + std::to_string(type.size) +
                            " signed byte(s) (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
      }
      put_signed(out, static_cast<std::int32_t>(n), static_cast<std::size_t>(type.size));
    } else {
      std::int64_t hi = (std::int64_t{1} << bits) - 1;
      if (n < 0 || n > hi) {
        throw EncodingError("value " + std::to_string(n) + " does not fit " + std::to_string(type.size) +
                            " unsigned byte(s) (0 to " + std::to_string(hi) + ")");
      }
      put_unsigned(out, static_cast<std::uint32_t>(n), static_cast<std::size_t>(type.size));
    }
    return;
  }
  switch (type.kind) {
    case TypeKind::Float: {
      auto d = number_of(value);
      if (!d) throw EncodingError("needs a number, has " + describe(value));
      // Only finite values are held to the range, because converting a double beyond it to float
      // is undefined. Infinity and NaN have float forms and go through.
      if (std::isfinite(*d) && std::fabs(*d) > FLT_MAX)
        throw EncodingError("value " + describe(value) + " exceeds a float");
      put_float(out, static_cast<float>(*d));
      return;
    }
    case TypeKind::PackedAscii: put_packed_ascii(out, text_of(value), static_cast<std::size_t>(type.size)); return;
    case TypeKind::Date: put_date(out, parse_date(text_of(value))); return;
    default:
      throw EncodingError("has the type kind " + std::to_string(static_cast<int>(type.kind)) + ", which cannot travel");
  }
}

// Expects exactly the bytes wire_size gives for the type; the getters for floats, dates and packed
// text throw on another count.
host::Variant decode_value(ByteView bytes, const VarType& type) {
  switch (type.kind) {
    case TypeKind::Float: return static_cast<double>(get_float(bytes));
    case TypeKind::Integer: return get_signed(bytes);
    case TypeKind::Unsigned:
    case TypeKind::Enumerated:
    case TypeKind::BitEnumerated:
    case TypeKind::Index: {
      std::uint32_t n = get_unsigned(bytes);
      // A value above 2147483647 does not fit the signed 32-bit integer of the variant, so it
      // comes back as a double: four bytes of 0xFF read 4294967295.0.
      if (n > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return static_cast<double>(n);
      return static_cast<std::int32_t>(n);
    }
    case TypeKind::PackedAscii: return widen(get_packed_ascii(bytes, static_cast<std::size_t>(type.size)));
    case TypeKind::Date: return widen(format_date(get_date(bytes)));
  }
  throw EncodingError("has the type kind " + std::to_string(static_cast<int>(type.kind)) + ", which cannot travel");
}

// The type is looked up with an empty value store and kept for the life of the codec, so it does
// not follow later changes of values. The returned reference stays valid while further types are
// added, as a std::map does not move its entries.
const VarType& Codec::type_of(const std::wstring& variable) {
  if (auto it = types_.find(variable); it != types_.end()) return it->second;
  auto def = definitions_.variable(variable, no_values_);
  if (!def) throw EncodingError("refers to the variable " + narrow(variable) + ", which the device does not describe");
  // An item of size 0 would take no bytes and leave the following items misplaced without any
  // error.
  if (wire_size(def->type) == 0 && def->type.kind != TypeKind::Float) {
    throw EncodingError("refers to " + narrow(variable) + ", whose type gives no size");
  }
  return types_.emplace(variable, def->type).first->second;
}

// Masked neighbours are gathered in one byte for as long as their masks do not overlap. With the
// masks 0x0F and 0xF0, the values 3 and 5 give the single byte 0x53; a further item with mask 0x0F
// would open a new byte. A constant or an unmasked variable ends the sharing, so a masked item
// after it starts a byte of its own.
Bytes Codec::encode(const std::vector<DataItemDef>& items, const ValueStore& values) {
  Bytes out;
  std::ptrdiff_t shared = -1;  // the byte masked items are filling
  std::uint8_t shared_bits = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    try {
      if (item.constant) {
        shared = -1;
        if (item.value < 0 || item.value > 255)
          throw EncodingError("constant " + std::to_string(item.value) + " is not a byte");
        out.push_back(static_cast<std::uint8_t>(item.value));
        continue;
      }
      if (item.variable.empty()) throw EncodingError("has no variable: its reference could not be resolved");
      const VarType& type = type_of(item.variable);
      const host::Variant value = values.get(item.variable);
      if (item.mask == 0) {
        shared = -1;
        if (host::is_empty(value)) throw EncodingError("has no value to send");
        encode_value(out, type, value);
        continue;
      }
      if (!is_integral_kind(type.kind)) throw EncodingError("is masked but not an integer");
      std::int64_t n = whole_number(value);
      int shift = mask_shift(item.mask);
      // The largest value the masked bits hold: mask 0x30 shifted down by 4 gives 3.
      std::int64_t hi = item.mask >> shift;
      if (n < 0 || n > hi) {
        throw EncodingError("value " + std::to_string(n) + " does not fit its bits (0 to " + std::to_string(hi) + ")");
      }
      // The new byte starts as 0, so bits that no item claims are sent as 0.
      if (shared < 0 || (shared_bits & item.mask)) {
        out.push_back(0);
        shared = static_cast<std::ptrdiff_t>(out.size() - 1);
        shared_bits = 0;
      }
      out[static_cast<std::size_t>(shared)] |= static_cast<std::uint8_t>((n << shift) & item.mask);
      shared_bits |= item.mask;
    } catch (const EncodingError& e) {
      // The messages thrown above begin with a verb, so that putting the item's name in front
      // makes a sentence.
      throw EncodingError(item_name(item, i) + " " + e.what());
    }
  }
  return out;
}

// Bytes that run out are no error: the result comes back with complete false, error empty and the
// items read so far. An item that cannot be read sets error instead, and the items before it are
// kept as well.
Decoded Codec::decode(const std::vector<DataItemDef>& items, ByteView bytes) {
  Decoded result;
  std::size_t pos = 0;
  std::ptrdiff_t shared = -1;
  std::uint8_t shared_bits = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    try {
      if (item.constant) {
        shared = -1;
        if (pos + 1 > bytes.size()) return result;
        // A differing constant is only noted. Reading goes on, and the item carries the byte
        // received, not the one expected.
        if (bytes[pos] != item.value) {
          result.notes.push_back("constant " + std::to_string(item.value) + " at byte " + std::to_string(pos) +
                                 " reads " + std::to_string(bytes[pos]));
        }
        result.items.push_back({L"", static_cast<std::int32_t>(bytes[pos]), item.info, item.index});
        result.used = ++pos;
        continue;
      }
      if (item.variable.empty()) throw EncodingError("has no variable: its reference could not be resolved");
      const VarType& type = type_of(item.variable);
      if (item.mask == 0) {
        shared = -1;
        std::size_t size = wire_size(type);
        if (pos + size > bytes.size()) return result;
        result.items.push_back({item.variable, decode_value(bytes.subspan(pos, size), type), item.info, item.index});
        result.used = pos += size;
        continue;
      }
      if (!is_integral_kind(type.kind)) throw EncodingError("is masked but not an integer");
      if (shared < 0 || (shared_bits & item.mask)) {
        if (pos + 1 > bytes.size()) return result;
        // The position moves on as soon as the shared byte is opened, so later items of the same
        // byte find it through shared and take nothing more from the input.
        shared = static_cast<std::ptrdiff_t>(pos++);
        shared_bits = 0;
      }
      shared_bits |= item.mask;
      // The reverse of the shift in encode: 0x53 under the mask 0xF0 gives 5.
      auto n =
          static_cast<std::int32_t>((bytes[static_cast<std::size_t>(shared)] & item.mask) >> mask_shift(item.mask));
      result.items.push_back({item.variable, n, item.info, item.index});
      result.used = pos;
    } catch (const EncodingError& e) {
      result.error = item_name(item, i) + " " + e.what();
      return result;
    }
  }
  result.complete = true;
  if (pos < bytes.size())
    result.notes.push_back(std::to_string(bytes.size() - pos) + " byte(s) beyond the layout ignored");
  return result;
}

// Looks at neither complete nor error, so a partly decoded reply stores the items it did hold.
// Constants are skipped by their empty name. A variable that occurs twice is set twice, the later
// value last, and its name is listed twice.
std::vector<std::wstring> Codec::store(const Decoded& decoded, ValueStore& values) {
  std::vector<std::wstring> stored;
  for (const auto& item : decoded.items) {
    if (item.info || item.variable.empty()) continue;
    values.set(item.variable, item.value);
    stored.push_back(item.variable);
  }
  return stored;
}

// Writes UTF-8, one to four bytes for each wide character: U+00B0, the degree sign, becomes 0xC2
// 0xB0.
std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    auto c = static_cast<std::uint32_t>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Reads UTF-8 back. A byte that starts no sequence, or whose sequence is cut short or broken,
// becomes '?' and only that byte is skipped, so reading picks up again at the next one.
std::wstring widen(const std::string& text) {
  std::wstring out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes the lead byte announces, or -1 for a byte that cannot lead.
    // 0xC2 announces 1, and the mask below then keeps its low 5 bits.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    std::uint32_t cp = extra <= 0 ? c : (c & (0x3Fu >> extra));
    for (int k = 1; ok && k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (!ok) {
      out.push_back(L'?');
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += 1 + static_cast<std::size_t>(extra);
  }
  return out;
}

}  // namespace hart
