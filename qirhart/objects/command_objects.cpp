/*
 * Builds up a command description from recorded calls. Data items go into a DataItemList, which is
 * attached to a Transaction as its request or reply, and transactions go into the list a Command
 * creates for itself; response codes arrive in a list handed to the command. Interface calls are
 * recorded before they touch state. Links are shared pointers, so a list can still be filled after
 * it is attached.
 */
#include "qirhart/objects/command_objects.h"

namespace qirhart {

void DataItem::Kind(std::int16_t kind) {
  record("Kind", kind);
  kind_ = kind;
}

void DataItem::Constant(std::int16_t value) {
  record("Constant", value);
  constant_ = value;
}

void DataItem::Reference(const host::Ptr<host::IItemRef>& ref) {
  record("Reference", ref);
  reference_ = ref;
}

void DataItem::Mask(std::int32_t mask) {
  record("Mask", mask);
  mask_ = mask;
}

void DataItem::Info(host::VBool info) {
  record("Info", BoolArg{info});
  info_ = info;
}

void DataItem::Index(host::VBool index) {
  record("Index", BoolArg{index});
  index_ = index;
}

// Only before places the item: with [x, y] held, 1 gives [item, x, y] and 0 gives [x, y, item].
// The value of after goes to the record alone.
void DataItemList::Add(const host::Ptr<host::IDataItem>& item, std::int32_t before, std::int32_t after) {
  record("Add", item, before, after);
  add_ordered(items_, item, before);
}

void Transaction::Number(std::int32_t number) {
  record("Number", number);
  number_ = number;
}

void Transaction::Request(const host::Ptr<host::IDataItemList>& items) {
  record("Request", items);
  request_ = items;
}

// Recorded under the same name as the setter, but without an argument. Null until a request list
// is set.
host::Ptr<host::IDataItemList> Transaction::Request() {
  record("Request");
  return request_;
}

void Transaction::Reply(const host::Ptr<host::IDataItemList>& items) {
  record("Reply", items);
  reply_ = items;
}

host::Ptr<host::IDataItemList> Transaction::Reply() {
  record("Reply");
  return reply_;
}

void TransactionList::Add(const host::Ptr<host::ITransaction>& transaction) {
  record("Add", transaction);
  transactions_.push_back(transaction);
}

void ResponseCode::Value(std::int32_t value) {
  record("Value", value);
  value_ = value;
}

void ResponseCode::Type(std::int32_t type) {
  record("Type", type);
  type_ = type;
}

void ResponseCode::Description(const host::WText& text) {
  record("Description", text);
  description_ = text;
}

void ResponseCode::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

void ResponseCodeList::Add(const host::Ptr<host::IResponseCode>& code) {
  record("Add", code);
  codes_.push_back(code);
}

// The context is copied, not moved, because the base and the list both need it. In a fresh context
// the command gets number 1, its item view 2 and its transaction list 3.
Command::Command(Context context)
    : ItemObject(context, kInterface), transactions_(make_object<TransactionList>(context)) {}

// The reference is what the item view later reports; a and b are recorded but not kept.
void Command::Init(const host::Ptr<host::IItemRef>& ref, std::int32_t a, std::int32_t b) {
  record("Init", ref, a, b);
  reference_ = ref;
}

host::Ptr<host::IItem> Command::AsItem() {
  record("AsItem");
  return view();
}

void Command::Number(std::int32_t number) {
  record("Number", number);
  number_ = number;
}

void Command::Operation(std::int32_t operation) {
  record("Operation", operation);
  operation_ = operation;
}

host::Ptr<host::ITransactionList> Command::Transactions() {
  record("Transactions");
  return transactions_;
}

void Command::ResponseCodes(const host::Ptr<host::IResponseCodeList>& list) {
  record("ResponseCodes", list);
  response_codes_ = list;
}

host::Ptr<host::IResponseCodeList> Command::ResponseCodes() {
  record("ResponseCodes");
  return response_codes_;
}

host::Ptr<host::IObject> Command::as_object() { return std::dynamic_pointer_cast<host::ICommand>(shared_from_this()); }

}  // namespace qirhart
