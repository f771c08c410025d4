// The menu engine: fills the host's menu object from the menu's row.
//
// Every request starts from scratch: the label, then a new entry list installed on the menu (so a menu
// computed twice does not collect its entries twice), then the entries appended in order. The status
// sub-menu and the DTMData members are resolved while the entries are appended, from what the host holds
// at that moment. The menus are registered in the order of their table.
#include <array>

#include "items/common/catalogue.h"
#include "items/common/procedures.h"
#include "items/menus/menu_row.h"

namespace component {
namespace menus {
namespace {

const MenuRow* find_row(std::wstring_view name) {
  for (const MenuRow& row : menu_rows()) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// The status sub-menu shows the device-specific status bytes under a label telling whether any is set.
// All four bytes are read, in order, whatever the first ones hold.
const wchar_t* status_sub_menu_name(const Kernel& kernel) {
  static constexpr std::array<const wchar_t*, 4> kStatusBytes = {L"xmtr_specific_status_0", L"xmtr_specific_status_1",
                                                                 L"xmtr_specific_status_2", L"xmtr_specific_status_3"};
  bool all_zero = true;
  for (const wchar_t* name : kStatusBytes) {
    if (!host::equal_values(current_value(kernel, name), Variant(std::int16_t{0}))) all_zero = false;
  }
  return all_zero ? L"flow_root_status_normal" : L"flow_root_status_error";
}

// Calling on nothing is an error of the host call, which ends the request.
template <class T>
const Ptr<T>& required(const Ptr<T>& object, const wchar_t* operation, std::wstring_view name) {
  if (!object) throw host::HostError(host::kNotFound, operation, L"nothing found for " + WText(name));
  return object;
}

// The reference of whatever the member of the host's DTMData collection names, taken unchanged. Nothing
// is checked: a missing collection or member fails the request.
Ptr<host::IItemRef> dtm_member_reference(const Kernel& kernel, const wchar_t* member) {
  auto collection =
      required(kernel->Collection(make_ref(L"DTMData", host::kCollectionRef)), L"IKernel.Collection", L"DTMData");
  auto handle = required(collection->AsItem(), L"ICollection.AsItem", L"DTMData")->AsCollection();
  auto item = required(kernel->CollectionMember(handle, member), L"IKernel.CollectionMember", member);
  return item->Reference();
}

// The conditional part of an entry is decided first; the entry object and its reference are then built
// as for every other entry (a DTMData member's reference is used as the host gives it).
void append_entry(const Kernel& kernel, host::IMenu& menu, const Entry& entry) {
  const wchar_t* name = entry.name;
  Ptr<host::IItemRef> member_reference;
  if (entry.source == Source::StatusSubMenu) name = status_sub_menu_name(kernel);
  if (entry.source == Source::DtmMember) member_reference = dtm_member_reference(kernel, entry.name);

  auto item = platform::create<host::IMenuItem>();
  item->Reference(entry.source == Source::DtmMember ? member_reference : make_ref(name, entry.kind));
  if (entry.qualifiers & kValue) item->Qualifier(0, host::kTrue);
  if (entry.qualifiers & kReadOnly) item->Qualifier(1, host::kTrue);
  menu.Items()->Add(item, 0, 0);
}

void fill_menu(const MenuRow& row, const Kernel& kernel, host::IMenu& menu) {
  if (row.label) menu.Label(row.label);
  menu.SetItems(platform::create<host::IMenuItemList>());
  for (const Entry& entry : row.entries) append_entry(kernel, menu, entry);
}

}  // namespace
}  // namespace menus

const std::vector<std::wstring_view>& menu_names() {
  static const std::vector<std::wstring_view> names = names_of(menus::menu_rows());
  return names;
}

void compute_menu_attrs(std::wstring_view name, const Kernel& kernel, const Model&, const Ptr<host::IMenu>& menu) {
  if (const menus::MenuRow* row = menus::find_row(name)) menus::fill_menu(*row, kernel, *menu);
}

}  // namespace component
