// Commands: transactions, data items and response codes.
#pragma once

#include "host/items.h"

// Host interfaces cross library boundaries: their type information stays visible from every library.
#pragma GCC visibility push(default)

namespace host {

// One entry of a request or reply. Everything here is a setter, so what was written cannot be read
// back through this interface; Kind tells whether Constant or Reference carries the entry.
class IDataItem : public IObject {
 public:
  static constexpr const char* kClassName = "DataItem";
  virtual void Kind(std::int16_t kind) = 0;  // 0 constant, 1 reference
  virtual void Constant(std::int16_t value) = 0;
  virtual void Reference(const Ptr<IItemRef>& ref) = 0;
  virtual void Mask(std::int32_t mask) = 0;
  virtual void Info(VBool info) = 0;
  virtual void Index(VBool index) = 0;
};

// Ordered list; Add(item, 1, 0) inserts in front of all others.
class IDataItemList : public IObject {
 public:
  static constexpr const char* kClassName = "DataItemList";
  virtual void Add(const Ptr<IDataItem>& item, std::int32_t before, std::int32_t after) = 0;
};

class ITransaction : public IObject {
 public:
  static constexpr const char* kClassName = "Transaction";
  virtual void Number(std::int32_t number) = 0;
  // The overload with a list stores it; the one without hands back a list, on which Add can be
  // called. Reply works the same way.
  virtual void Request(const Ptr<IDataItemList>& items) = 0;
  virtual Ptr<IDataItemList> Request() = 0;
  virtual void Reply(const Ptr<IDataItemList>& items) = 0;
  virtual Ptr<IDataItemList> Reply() = 0;
};

// Has no kClassName, unlike the other lists here: it is reached through ICommand::Transactions,
// which has no counterpart for setting one.
class ITransactionList : public IObject {
 public:
  virtual void Add(const Ptr<ITransaction>& transaction) = 0;
};

class IResponseCode : public IObject {
 public:
  static constexpr const char* kClassName = "ResponseCode";
  virtual void Value(std::int32_t value) = 0;
  virtual void Type(std::int32_t type) = 0;
  virtual void Description(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
};

// Unlike the transaction list, this one can be handed to a command whole, through
// ICommand::ResponseCodes.
class IResponseCodeList : public IObject {
 public:
  static constexpr const char* kClassName = "ResponseCodeList";
  virtual void Add(const Ptr<IResponseCode>& code) = 0;
};

class ICommand : public IObject {
 public:
  static constexpr const char* kClassName = "Command";
  virtual void Init(const Ptr<IItemRef>& ref, std::int32_t a, std::int32_t b) = 0;
  // The common view of this command, which is the form that IItemRegistry::Add takes.
  virtual Ptr<IItem> AsItem() = 0;
  virtual void Number(std::int32_t number) = 0;
  virtual void Operation(std::int32_t operation) = 0;  // 0 read, 1 write, 2 command
  virtual Ptr<ITransactionList> Transactions() = 0;
  virtual void ResponseCodes(const Ptr<IResponseCodeList>& list) = 0;
  virtual Ptr<IResponseCodeList> ResponseCodes() = 0;
};

}  // namespace host

#pragma GCC visibility pop
