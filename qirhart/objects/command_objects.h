// Commands: transactions with their request and reply data items, and response codes.
#pragma once

#include "qirhart/objects/item_objects.h"

namespace qirhart {

// One entry of a request or reply list. Kind, constant and mask are optional, so a value that was
// never set can be told from an explicit 0. The capitalised setters are recorded calls; the
// lower-case readers leave no trace in the record.
class DataItem final : public host::IDataItem, public HostObject {
 public:
  // The name under which the calls of this object appear in the record.
  static constexpr const char* kInterface = "IDataItem";
  explicit DataItem(Context context) : HostObject(std::move(context), kInterface) {}
  void Kind(std::int16_t kind) override;
  void Constant(std::int16_t value) override;
  void Reference(const host::Ptr<host::IItemRef>& ref) override;
  void Mask(std::int32_t mask) override;
  void Info(host::VBool info) override;
  void Index(host::VBool index) override;

  const std::optional<std::int16_t>& kind() const { return kind_; }
  const std::optional<std::int16_t>& constant() const { return constant_; }
  const host::Ptr<host::IItemRef>& reference() const { return reference_; }
  const std::optional<std::int32_t>& mask() const { return mask_; }
  // Any value other than host::kFalse counts as true, so the caller need not have passed
  // host::kTrue exactly.
  bool info() const { return info_ != host::kFalse; }
  bool index() const { return index_ != host::kFalse; }

 private:
  std::optional<std::int16_t> kind_;
  std::optional<std::int16_t> constant_;
  host::Ptr<host::IItemRef> reference_;
  std::optional<std::int32_t> mask_;
  // Starts as false, so a flag that was never set reads the same as one set to false, unlike the
  // optional fields above.
  host::VBool info_ = host::kFalse;
  host::VBool index_ = host::kFalse;
};

// Keeps shared pointers to its items, so an item changed after Add shows the change here too.
// Neither null nor repeated items are filtered out.
class DataItemList final : public host::IDataItemList, public HostObject {
 public:
  static constexpr const char* kInterface = "IDataItemList";
  explicit DataItemList(Context context) : HostObject(std::move(context), kInterface) {}
  // Takes effect through before alone, where 1 means the front; repeated front inserts therefore
  // end up in reverse order: adding a, then b, both with 1, gives [b, a].
  void Add(const host::Ptr<host::IDataItem>& item, std::int32_t before, std::int32_t after) override;
  // Frame order.
  const std::vector<host::Ptr<host::IDataItem>>& items() const { return items_; }

 private:
  std::vector<host::Ptr<host::IDataItem>> items_;
};

// Pairs a request list with a reply list under one number. Both lists are null until set, and
// setting one again replaces the pointer without merging the contents.
class Transaction final : public host::ITransaction, public HostObject {
 public:
  static constexpr const char* kInterface = "ITransaction";
  explicit Transaction(Context context) : HostObject(std::move(context), kInterface) {}
  void Number(std::int32_t number) override;
  void Request(const host::Ptr<host::IDataItemList>& items) override;
  // For the component: the call is recorded. Host code uses request() below, which gives the same
  // pointer unrecorded.
  host::Ptr<host::IDataItemList> Request() override;
  void Reply(const host::Ptr<host::IDataItemList>& items) override;
  host::Ptr<host::IDataItemList> Reply() override;

  // Empty until Number is called, so transaction number 0 stays distinct from no number.
  const std::optional<std::int32_t>& number() const { return number_; }
  const host::Ptr<host::IDataItemList>& request() const { return request_; }
  const host::Ptr<host::IDataItemList>& reply() const { return reply_; }

 private:
  std::optional<std::int32_t> number_;
  host::Ptr<host::IDataItemList> request_;
  host::Ptr<host::IDataItemList> reply_;
};

// Transactions in the order added, with no check for equal numbers. Clearing empties the vector
// but keeps this object, so a pointer obtained earlier from Command::Transactions still refers to
// the command's list.
class TransactionList final : public host::ITransactionList, public HostObject {
 public:
  static constexpr const char* kInterface = "ITransactionList";
  explicit TransactionList(Context context) : HostObject(std::move(context), kInterface) {}
  void Add(const host::Ptr<host::ITransaction>& transaction) override;
  // A reference to the live vector: a later Add or clear can invalidate iterators into it.
  const std::vector<host::Ptr<host::ITransaction>>& transactions() const { return transactions_; }
  // The host empties a command's transactions before each attribute request (see Command).
  void clear() { transactions_.clear(); }

 private:
  std::vector<host::Ptr<host::ITransaction>> transactions_;
};

// One response code with its texts. Every field is optional, so a reader can tell a missing
// description or help from an empty text.
class ResponseCode final : public host::IResponseCode, public HostObject {
 public:
  static constexpr const char* kInterface = "IResponseCode";
  explicit ResponseCode(Context context) : HostObject(std::move(context), kInterface) {}
  void Value(std::int32_t value) override;
  void Type(std::int32_t type) override;
  void Description(const host::WText& text) override;
  void Help(const host::WText& text) override;

  const std::optional<std::int32_t>& value() const { return value_; }
  const std::optional<std::int32_t>& type() const { return type_; }
  const std::optional<host::WText>& description() const { return description_; }
  const std::optional<host::WText>& help() const { return help_; }

 private:
  std::optional<std::int32_t> value_;
  std::optional<std::int32_t> type_;
  std::optional<host::WText> description_;
  std::optional<host::WText> help_;
};

// Response codes in the order added. Values are not compared, so two entries may carry the same
// value and a reader has to decide which one counts.
class ResponseCodeList final : public host::IResponseCodeList, public HostObject {
 public:
  static constexpr const char* kInterface = "IResponseCodeList";
  explicit ResponseCodeList(Context context) : HostObject(std::move(context), kInterface) {}
  void Add(const host::Ptr<host::IResponseCode>& code) override;
  const std::vector<host::Ptr<host::IResponseCode>>& codes() const { return codes_; }

 private:
  std::vector<host::Ptr<host::IResponseCode>> codes_;
};

// The command item: its reference and item view come from ItemObject, the rest is kept here. It
// must be owned by a shared pointer, as make_object arranges, because AsItem and as_object call
// shared_from_this.
class Command final : public host::ICommand, public ItemObject {
 public:
  static constexpr const char* kInterface = "ICommand";
  explicit Command(Context context);

  void Init(const host::Ptr<host::IItemRef>& ref, std::int32_t a, std::int32_t b) override;
  host::Ptr<host::IItem> AsItem() override;
  void Number(std::int32_t number) override;
  void Operation(std::int32_t operation) override;
  host::Ptr<host::ITransactionList> Transactions() override;
  void ResponseCodes(const host::Ptr<host::IResponseCodeList>& list) override;
  host::Ptr<host::IResponseCodeList> ResponseCodes() override;

  // Lets the item view find the interface behind the item; not recorded, since the view records
  // its own call.
  host::Ptr<host::IObject> as_object() override;

  const std::optional<std::int32_t>& number() const { return number_; }
  const std::optional<std::int32_t>& operation() const { return operation_; }
  // The concrete type gives host code access to clear(), which the interface pointer from
  // Transactions() is not used for.
  const std::shared_ptr<TransactionList>& transactions() const { return transactions_; }
  const host::Ptr<host::IResponseCodeList>& response_codes() const { return response_codes_; }

 private:
  std::optional<std::int32_t> number_;
  std::optional<std::int32_t> operation_;
  // Created in the constructor and never replaced, so it is not null for the life of the command.
  std::shared_ptr<TransactionList> transactions_;
  // Supplied from outside, unlike the transaction list, and null until then.
  host::Ptr<host::IResponseCodeList> response_codes_;
};

}  // namespace qirhart
