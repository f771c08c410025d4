#include "items/commands/command_engine.h"

#include "items/commands/lookups.h"

namespace component::commands {

namespace {

using platform::create;

Ptr<host::IItemRef> reference_of(const DataItem& d, const Kernel& kernel, const Model& model) {
  switch (d.source) {
    case Source::PvMember: return pv_member(d.name, d.at, kernel, model);
    case Source::AtIndex: return element_at_index(d.name, d.at, kernel, model);
    default: return make_ref(d.name, host::kVariableRef);
  }
}

Ptr<host::IDataItem> data_item(const DataItem& d, const Kernel& kernel, const Model& model) {
  auto item = create<host::IDataItem>();
  if (d.source == Source::Constant) {
    item->Kind(0);
    item->Constant(d.constant);
    return item;
  }
  item->Kind(1);
  item->Reference(reference_of(d, kernel, model));
  item->Mask(d.mask);
  if (d.info) item->Info(host::kTrue);
  if (d.index) item->Index(host::kTrue);
  return item;
}

// Add(item, 1, 0) puts an item in front of all others, so the items are built and added last first and
// the list ends up in frame order.
void add_items(const Ptr<host::IDataItemList>& list, const std::vector<DataItem>& items, const Kernel& kernel,
               const Model& model) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) list->Add(data_item(*it, kernel, model), 1, 0);
}

}  // namespace

void fill(const CommandRow& row, const Kernel& kernel, const Model& model, const Ptr<host::ICommand>& command) {
  command->Number(row.number);
  command->Operation(static_cast<std::int32_t>(row.operation));

  auto transaction = create<host::ITransaction>();
  transaction->Number(0);
  auto request = create<host::IDataItemList>();
  transaction->Request(request);
  add_items(request, row.request, kernel, model);
  auto reply = create<host::IDataItemList>();
  transaction->Reply(reply);
  add_items(reply, row.reply, kernel, model);
  // Appended to the list the host keeps on the command: the host hands in a command without transactions.
  command->Transactions()->Add(transaction);

  auto codes = create<host::IResponseCodeList>();
  command->ResponseCodes(codes);
  for (const auto& c : row.codes) {
    const auto& text = response_text(c.text);
    auto code = create<host::IResponseCode>();
    code->Value(c.value);
    code->Type(text.type);
    code->Description(WText(text.description));
    code->Help(L"");
    codes->Add(code);
  }
}

}  // namespace component::commands
